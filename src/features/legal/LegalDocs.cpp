/*
 * Gives QML the translated document titles and the linked consent sentence.
 */
#include "LegalDocs.h"

#include "features/legal/LegalText.h"
#include "l10n/L10n.h"

namespace legal {

QString LegalDocs::title(int doc)
{
    return legalTitle(doc == Terms ? LegalDoc::Terms : LegalDoc::Privacy);
}

QString LegalDocs::termsSentence()
{
    // The link texts are translated apart from the sentence, so each must occur in it word for
    // word, privacy first, to become a link.
    const QList<TermsSpan> spans
        = termsSpans(l10n::tr(QStringLiteral("Я принимаю политику конфиденциальности и условия использования")),
            l10n::tr(QStringLiteral("политику конфиденциальности")), l10n::tr(QStringLiteral("условия использования")));
    return termsStyledText(spans, QStringLiteral("#B9A6FF"));
}

} // namespace legal
