#include "util/JsonText.h"

#include <QStringDecoder>

namespace util {

bool jsonDepthWithin(std::string_view utf8, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character never ends the string
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > maxDepth)
                return false;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

QString textFromUtf8(std::string_view utf8)
{
    // The common case goes straight to fromUtf8: a decoder object per text cost more than decoding a short
    // text. Only a text that starts with U+FEFF, which fromUtf8 would drop, takes the decoder; stateless, so a
    // truncated sequence at the end becomes U+FFFD as fromUtf8 makes it, instead of waiting for more bytes.
    if (!utf8.starts_with("\xEF\xBB\xBF"))
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    QStringDecoder decoder(
        QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    return decoder.decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

} // namespace util
