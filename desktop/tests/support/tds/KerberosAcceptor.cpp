#include "support/tds/KerberosAcceptor.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>

#include <QStringList>

#include <cstring>

namespace Quillfen::Testing::Tds {

namespace {

// 1.3.6.1.5.5.2: SPNEGO, what SQL Server's clients wrap their Kerberos tokens in.
gss_OID_desc SpnegoMechanism{6, const_cast<char*>("\x2b\x06\x01\x05\x05\x02")};

// The first line GSSAPI has for each code is enough for the server's note.
QString StatusText(OM_uint32 major, OM_uint32 minor)
{
    QStringList parts;
    for (const auto& [code, type] : {std::pair{major, GSS_C_GSS_CODE}, std::pair{minor, GSS_C_MECH_CODE}}) {
        OM_uint32 ignored = 0, more = 0;
        gss_buffer_desc message = GSS_C_EMPTY_BUFFER;
        gss_display_status(&ignored, code, type, GSS_C_NO_OID, &more, &message);
        // SPNEGO counts its texts' closing NUL in their length.
        const char* chars = static_cast<const char*>(message.value);
        parts.append(QString::fromUtf8(chars, chars ? qsizetype(::strnlen(chars, message.length)) : 0));
        gss_release_buffer(&ignored, &message);
    }
    return parts.join(QStringLiteral("; "));
}

}

struct KerberosAcceptor::State {
    gss_cred_id_t Credential = GSS_C_NO_CREDENTIAL;
    gss_ctx_id_t Context = GSS_C_NO_CONTEXT;

    ~State()
    {
        OM_uint32 minor = 0;
        if (Context != GSS_C_NO_CONTEXT) gss_delete_sec_context(&minor, &Context, GSS_C_NO_BUFFER);
        if (Credential != GSS_C_NO_CREDENTIAL) gss_release_cred(&minor, &Credential);
    }
};

KerberosAcceptor::KerberosAcceptor(const QString& keytab) : state_(std::make_unique<State>())
{
    const QByteArray path = QByteArray("FILE:") + keytab.toLocal8Bit();
    gss_key_value_element_desc element{"keytab", path.constData()};
    gss_key_value_set_desc store{1, &element};
    gss_OID_set_desc mechanisms{1, &SpnegoMechanism};
    OM_uint32 minor = 0;
    const OM_uint32 major = gss_acquire_cred_from(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, &mechanisms, GSS_C_ACCEPT,
                                                  &store, &state_->Credential, nullptr, nullptr);
    if (GSS_ERROR(major)) failure_ = QStringLiteral("no service keys in %1: %2").arg(keytab, StatusText(major, minor));
}

KerberosAcceptor::~KerberosAcceptor() = default;

std::optional<QByteArray> KerberosAcceptor::Accept(const QByteArray& clientToken)
{
    if (!failure_.isEmpty() || complete_) {
        if (failure_.isEmpty()) failure_ = QStringLiteral("a token after the sign-in was complete");
        return std::nullopt;
    }
    gss_buffer_desc input{std::size_t(clientToken.size()), const_cast<char*>(clientToken.constData())};
    gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
    gss_name_t client = GSS_C_NO_NAME;
    OM_uint32 minor = 0;
    const OM_uint32 major = gss_accept_sec_context(&minor, &state_->Context, state_->Credential, &input,
                                                   GSS_C_NO_CHANNEL_BINDINGS, &client, nullptr, &output, nullptr,
                                                   nullptr, nullptr);
    const QByteArray reply(static_cast<const char*>(output.value), qsizetype(output.length));
    OM_uint32 ignored = 0;
    gss_release_buffer(&ignored, &output);
    if (GSS_ERROR(major)) {
        if (client != GSS_C_NO_NAME) gss_release_name(&ignored, &client);
        failure_ = StatusText(major, minor);
        return std::nullopt;
    }
    if (major == GSS_S_COMPLETE) {
        gss_buffer_desc name = GSS_C_EMPTY_BUFFER;
        if (!GSS_ERROR(gss_display_name(&ignored, client, &name, nullptr)))
            clientPrincipal_ = QString::fromUtf8(static_cast<const char*>(name.value), qsizetype(name.length));
        gss_release_buffer(&ignored, &name);
        complete_ = !clientPrincipal_.isEmpty();
        if (!complete_) failure_ = QStringLiteral("the client's name could not be read");
    }
    if (client != GSS_C_NO_NAME) gss_release_name(&ignored, &client);
    if (!failure_.isEmpty()) return std::nullopt;
    return reply;
}

}
