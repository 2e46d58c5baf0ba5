#pragma once

#include "models/Json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace model {

// Reads the keys of one record object by the record JSON rules: a missing key or null gives the default,
// a present value of another type is an error. The first error is kept and every later read gives its
// default, so a reader can read all fields and check once at the end.
class JsonReader
{
public:
    JsonReader(const Json &value, const char *record);

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    // Copies the error out (when asked) and tells whether the record may be built.
    bool finish(QString *error) const;

    QString requiredText(const char *key);
    QString text(const char *key, const QString &fallback = {});
    std::optional<QString> optionalText(const char *key);
    bool flag(const char *key, bool fallback = false);
    // Any number; a real is truncated toward zero.
    qint64 number(const char *key);
    // Integers only; a real is an error.
    qint64 integer(const char *key);
    qint64 requiredInteger(const char *key);
    QStringList textList(const char *key);
    std::optional<QList<double>> optionalRealList(const char *key);

    template <typename T> std::optional<T> optionalObject(const char *key)
    {
        const Json *value = find(key);
        if (!value)
            return std::nullopt;
        if (!value->is_object()) {
            fail(key, "an object");
            return std::nullopt;
        }
        QString inner;
        std::optional<T> record = T::fromJson(*value, &inner);
        if (!record)
            failNested(key, inner);
        return record;
    }

    template <typename T> QList<T> objectList(const char *key)
    {
        QList<T> records;
        const Json *value = find(key);
        if (!value)
            return records;
        if (!value->is_array()) {
            fail(key, "a list");
            return records;
        }
        records.reserve(qsizetype(value->size()));
        for (const Json &element : *value) {
            if (!element.is_object()) {
                fail(key, "a list of objects");
                return {};
            }
            QString inner;
            std::optional<T> record = T::fromJson(element, &inner);
            if (!record) {
                failNested(key, inner);
                return {};
            }
            records.append(std::move(*record));
        }
        return records;
    }

    // Truncates a JSON number toward zero; nothing for other types and for reals outside 64 bits.
    static std::optional<qint64> truncatedNumber(const Json &value);

private:
    // The value under the key, or null when it is missing or JSON null (or the reader already failed).
    const Json *find(const char *key);
    void fail(const char *key, const char *expected);
    void failMissing(const char *key);
    void failNested(const char *key, const QString &inner);

    const Json &m_value;
    const char *m_record;
    QString m_error;
    Json::const_iterator m_next;
};

} // namespace model
