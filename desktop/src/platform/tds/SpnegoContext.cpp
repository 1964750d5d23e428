#include "platform/tds/SpnegoContext.h"

#include "platform/tds/WireError.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>

#include <cstring>

namespace Quillfen::Tds {

namespace {

// 1.3.6.1.5.5.2, the SPNEGO mechanism.
gss_OID_desc SpnegoMechanism{6, const_cast<char*>("\x2b\x06\x01\x05\x05\x02")};

QString StatusText(OM_uint32 code, int type)
{
    QString text;
    OM_uint32 context = 0;
    // GSSAPI hands out its messages one by one; a handful is all it ever has.
    for (int i = 0; i < 8; ++i) {
        OM_uint32 minor = 0;
        gss_buffer_desc message = GSS_C_EMPTY_BUFFER;
        gss_display_status(&minor, code, type, GSS_C_NO_OID, &context, &message);
        // Some mechanisms count the text's closing NUL in its length.
        const char* chars = static_cast<const char*>(message.value);
        const qsizetype length = chars ? qsizetype(::strnlen(chars, message.length)) : 0;
        if (length > 0) {
            if (!text.isEmpty())
                text += QStringLiteral("; ");
            text += QString::fromUtf8(chars, length);
        }
        gss_release_buffer(&minor, &message);
        if (context == 0)
            break;
    }
    return text;
}

[[noreturn]] void Fail(OM_uint32 major, OM_uint32 minor)
{
    QString reason = StatusText(major, GSS_C_GSS_CODE);
    const QString detail = StatusText(minor, GSS_C_MECH_CODE);
    if (!detail.isEmpty())
        reason += QStringLiteral(" (") + detail + u')';
    ThrowConnectionError(QStringLiteral("Windows sign-in through Kerberos failed: %1").arg(reason));
}

}

struct SpnegoContext::State {
    gss_name_t Target = GSS_C_NO_NAME;
    gss_ctx_id_t Context = GSS_C_NO_CONTEXT;

    ~State()
    {
        OM_uint32 minor = 0;
        if (Context != GSS_C_NO_CONTEXT)
            gss_delete_sec_context(&minor, &Context, GSS_C_NO_BUFFER);
        if (Target != GSS_C_NO_NAME)
            gss_release_name(&minor, &Target);
    }
};

QString SpnegoContext::ServicePrincipalName(const QString& host, int port)
{
    return QStringLiteral("MSSQLSvc/%1:%2").arg(host.toLower()).arg(port);
}

SpnegoContext::SpnegoContext(const QString& servicePrincipalName) : state_(std::make_unique<State>())
{
    const QByteArray name = servicePrincipalName.toUtf8();
    gss_buffer_desc buffer{std::size_t(name.size()), const_cast<char*>(name.constData())};
    OM_uint32 minor = 0;
    const OM_uint32 major = gss_import_name(&minor, &buffer, GSS_KRB5_NT_PRINCIPAL_NAME, &state_->Target);
    if (GSS_ERROR(major))
        Fail(major, minor);
}

SpnegoContext::~SpnegoContext() = default;

QByteArray SpnegoContext::Step(const QByteArray& serverToken)
{
    gss_buffer_desc input{std::size_t(serverToken.size()), const_cast<char*>(serverToken.constData())};
    gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
    OM_uint32 minor = 0;
    const OM_uint32 major = gss_init_sec_context(
        &minor, GSS_C_NO_CREDENTIAL, &state_->Context, state_->Target, &SpnegoMechanism,
        GSS_C_MUTUAL_FLAG | GSS_C_REPLAY_FLAG | GSS_C_SEQUENCE_FLAG, GSS_C_INDEFINITE, GSS_C_NO_CHANNEL_BINDINGS,
        serverToken.isEmpty() ? GSS_C_NO_BUFFER : &input, nullptr, &output, nullptr, nullptr);
    QByteArray token(static_cast<const char*>(output.value), qsizetype(output.length));
    OM_uint32 ignored = 0;
    gss_release_buffer(&ignored, &output);
    if (GSS_ERROR(major))
        Fail(major, minor);
    complete_ = major == GSS_S_COMPLETE;
    return token;
}

}
