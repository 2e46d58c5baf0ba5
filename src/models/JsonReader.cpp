/*
 * Reads typed fields out of one JSON object and holds on to the first error. The getters go
 * through find, which answers a missing key, a null and an already failed reader alike with a null
 * pointer, so each falls back to its default. A wrong type goes to fail, and finish hands the
 * message over at the end. The value and the record name are kept by reference and pointer, so
 * both must outlive the reader.
 */
#include "models/JsonReader.h"

#include <cmath>
#include <limits>

namespace model {

JsonReader::JsonReader(const Json &value, const char *record)
    : m_value(value)
    , m_record(record)
{
    // For a non-object m_next stays unset; find checks ok() before it touches the iterator.
    if (!m_value.is_object())
        m_error = QStringLiteral("%1: not a JSON object").arg(QLatin1String(m_record));
    else
        m_next = m_value.cbegin();
}

bool JsonReader::finish(QString *error) const
{
    // The caller's text is overwritten on success too, with an empty one.
    if (error)
        *error = m_error;
    return ok();
}

const Json *JsonReader::find(const char *key)
{
    if (!ok())
        return nullptr;
    // Keys usually come in the order the writer put them, and an ordered object looks keys up linearly:
    // trying the key after the last hit first keeps a whole read linear.
    Json::const_iterator it = m_next;
    // The end test must come first, since an end iterator has no key. If the object holds id,
    // name, art and they are read in that order, each is hit at once; a read out of order costs
    // one search.
    if (it == m_value.cend() || it.key() != key)
        it = m_value.find(key);
    if (it == m_value.cend())
        return nullptr;
    // Moves on even past a null value, so the key after it is still found at the first try.
    m_next = std::next(it);
    if (it->is_null())
        return nullptr;
    return &*it;
}

void JsonReader::fail(const char *key, const char *expected)
{
    if (ok())
        m_error = QStringLiteral("%1: \"%2\" must be %3")
                      .arg(QLatin1String(m_record), QLatin1String(key), QLatin1String(expected));
}

void JsonReader::failMissing(const char *key)
{
    if (ok())
        m_error = QStringLiteral("%1: \"%2\" is required").arg(QLatin1String(m_record), QLatin1String(key));
}

void JsonReader::failNested(const char *key, const QString &inner)
{
    if (ok())
        m_error = QStringLiteral("%1: \"%2\": %3").arg(QLatin1String(m_record), QLatin1String(key), inner);
}

QString JsonReader::requiredText(const char *key)
{
    if (!ok())
        return {};
    const Json *value = find(key);
    // JSON null counts as missing here; an empty text does not and is accepted.
    if (!value) {
        failMissing(key);
        return {};
    }
    if (!value->is_string()) {
        fail(key, "a text");
        return {};
    }
    return textOf(*value);
}

QString JsonReader::text(const char *key, const QString &fallback)
{
    const Json *value = find(key);
    if (!value)
        return fallback;
    if (!value->is_string()) {
        fail(key, "a text");
        return fallback;
    }
    return textOf(*value);
}

std::optional<QString> JsonReader::optionalText(const char *key)
{
    const Json *value = find(key);
    if (!value)
        return std::nullopt;
    if (!value->is_string()) {
        fail(key, "a text");
        return std::nullopt;
    }
    return textOf(*value);
}

bool JsonReader::flag(const char *key, bool fallback)
{
    const Json *value = find(key);
    if (!value)
        return fallback;
    if (!value->is_boolean()) {
        fail(key, "a flag");
        return fallback;
    }
    return value->get<bool>();
}

std::optional<qint64> JsonReader::truncatedNumber(const Json &value)
{
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            // Unsigned values reach 2^64 - 1, so 9223372036854775808 is refused here rather than
            // turning negative in the cast.
            if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
                return std::nullopt;
            return qint64(u);
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        // Truncation comes before the range test: 2.9 gives 2 and -2.9 gives -2. NaN and
        // infinities pass through trunc and are caught by isfinite.
        const double real = std::trunc(value.get<double>());
        // 2^63 itself does not fit; anything below it and at or above -2^63 does.
        if (!std::isfinite(real) || real >= 9223372036854775808.0 || real < -9223372036854775808.0)
            return std::nullopt;
        return qint64(real);
    }
    return std::nullopt;
}

qint64 JsonReader::number(const char *key)
{
    const Json *value = find(key);
    if (!value)
        return 0;
    const std::optional<qint64> number = truncatedNumber(*value);
    if (!number) {
        fail(key, "a number within 64 bits");
        return 0;
    }
    return *number;
}

qint64 JsonReader::integer(const char *key)
{
    const Json *value = find(key);
    if (!value)
        return 0;
    // Where number takes 3.0 as 3, even a whole-valued real is an error here.
    if (!value->is_number_integer()) {
        fail(key, "an integer");
        return 0;
    }
    const std::optional<qint64> number = truncatedNumber(*value);
    if (!number) {
        fail(key, "an integer within 64 bits");
        return 0;
    }
    return *number;
}

qint64 JsonReader::requiredInteger(const char *key)
{
    if (!ok())
        return 0;
    if (!find(key)) {
        failMissing(key);
        return 0;
    }
    // integer looks the key up again; find has already moved m_next past it, so this second lookup
    // falls back to the search.
    return integer(key);
}

QStringList JsonReader::textList(const char *key)
{
    QStringList texts;
    const Json *value = find(key);
    if (!value)
        return texts;
    if (!value->is_array()) {
        fail(key, "a list of texts");
        return texts;
    }
    texts.reserve(qsizetype(value->size()));
    for (const Json &element : *value) {
        if (!element.is_string()) {
            fail(key, "a list of texts");
            // One bad element drops the whole list, including the texts already read.
            return {};
        }
        texts.append(textOf(element));
    }
    return texts;
}

std::optional<QList<double>> JsonReader::optionalRealList(const char *key)
{
    const Json *value = find(key);
    // A missing key gives nothing, whereas an empty array gives a present but empty list.
    if (!value)
        return std::nullopt;
    if (!value->is_array()) {
        fail(key, "a list of numbers");
        return std::nullopt;
    }
    QList<double> reals;
    reals.reserve(qsizetype(value->size()));
    for (const Json &element : *value) {
        // Integers pass as well, so [1, 2.5] reads as 1.0 and 2.5.
        if (!element.is_number()) {
            fail(key, "a list of numbers");
            return std::nullopt;
        }
        reals.append(element.get<double>());
    }
    return reals;
}

} // namespace model
