#include "platform/keyring/SecretItem.h"

#include "platform/keyring/KeyringError.h"

#include <libsecret/secret.h>

#include <cstring>
#include <utility>

namespace Quillfen::Keyring {

namespace {

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using HashTablePtr = std::unique_ptr<GHashTable, HashTableUnref>;

struct SchemaUnref {
    void operator()(SecretSchema* schema) const { secret_schema_unref(schema); }
};
using SchemaPtr = std::unique_ptr<SecretSchema, SchemaUnref>;

struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;

[[noreturn]] void Fail(const QString& doing, GError* raw)
{
    const ErrorPtr error(raw);
    const QString reason = error ? QString::fromUtf8(error->message) : QStringLiteral("no reason was given");
    throw KeyringError(doing + QStringLiteral(": ") + reason);
}

HashTablePtr StringTable()
{
    return HashTablePtr(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
}

void Put(GHashTable* table, const QString& key, const QString& value)
{
    g_hash_table_insert(table, g_strdup(key.toUtf8().constData()), g_strdup(value.toUtf8().constData()));
}

// libsecret registers its enum and flags types on first use without a lock, so
// two threads making their first items at once can both try to register one and
// abort. Registering them all once, under a C++ static's guard, avoids that race.
void RegisterLibsecretTypes()
{
    static const bool registered = [] {
        for (const GType type : {secret_schema_attribute_type_get_type(), secret_schema_flags_get_type(),
                                 secret_schema_type_get_type(), secret_service_flags_get_type(),
                                 secret_search_flags_get_type(), secret_item_flags_get_type(),
                                 secret_item_create_flags_get_type(), secret_collection_flags_get_type(),
                                 secret_collection_create_flags_get_type(), secret_backend_flags_get_type(),
                                 secret_error_get_type(), secret_schema_get_type(),
                                 secret_schema_attribute_get_type(), secret_value_get_type()})
            g_type_ensure(type);
        return true;
    }();
    (void)registered;
}

}

struct SecretItem::Session {
    SecretItemSettings settings;
    ServicePtr service;
    SchemaPtr schema;
    HashTablePtr attributes;
};

SecretItem::SecretItem(SecretItemSettings settings)
    : session_(std::make_unique<Session>())
{
    RegisterLibsecretTypes();
    session_->settings = std::move(settings);
    const SecretItemSettings& s = session_->settings;

    // Every attribute is a text; the schema name itself is matched as well, so an
    // item of another program with the same attributes is never taken for ours.
    GHashTable* types = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, nullptr);
    for (const auto& [name, value] : s.Attributes)
        g_hash_table_insert(types, g_strdup(name.toUtf8().constData()),
                            GINT_TO_POINTER(SECRET_SCHEMA_ATTRIBUTE_STRING));
    session_->schema.reset(secret_schema_newv(s.Schema.toUtf8().constData(), SECRET_SCHEMA_NONE, types));
    g_hash_table_unref(types);

    session_->attributes = StringTable();
    for (const auto& [name, value] : s.Attributes)
        Put(session_->attributes.get(), name, value);

    // A private service object rather than the process-wide one, so that a service
    // that was unreachable once is asked afresh by the next SecretItem.
    GError* error = nullptr;
    SecretService* service =
        secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service)
        Fail(QStringLiteral("The Secret Service could not be reached"), error);
    session_->service.reset(service);
    if (error)
        g_error_free(error);
}

SecretItem::~SecretItem() = default;

const SecretItemSettings& SecretItem::Settings() const
{
    return session_->settings;
}

QByteArray SecretItem::Read() const
{
    GError* error = nullptr;
    const ValuePtr value(secret_service_lookup_sync(session_->service.get(), session_->schema.get(),
                                                    session_->attributes.get(), nullptr, &error));
    if (error)
        Fail(QStringLiteral("The secret could not be read from the Secret Service"), error);
    if (!value)
        return {};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return QByteArray(bytes, static_cast<qsizetype>(length));
}

void SecretItem::Write(const QByteArray& bytes)
{
    const ValuePtr value(secret_value_new(bytes.constData(), bytes.size(), "text/plain"));
    const SecretItemSettings& s = session_->settings;
    GError* error = nullptr;
    const gboolean stored = secret_service_store_sync(
        session_->service.get(), session_->schema.get(), session_->attributes.get(),
        s.Collection.isEmpty() ? nullptr : s.Collection.toUtf8().constData(), s.Label.toUtf8().constData(),
        value.get(), nullptr, &error);
    if (!stored || error)
        Fail(QStringLiteral("The secret could not be written to the Secret Service"), error);
}

bool SecretItem::Clear()
{
    GError* error = nullptr;
    const gboolean removed = secret_service_clear_sync(session_->service.get(), session_->schema.get(),
                                                       session_->attributes.get(), nullptr, &error);
    if (error)
        Fail(QStringLiteral("The secret could not be removed from the Secret Service"), error);
    return removed;
}

}
