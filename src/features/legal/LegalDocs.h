#pragma once

#include <QObject>
#include <QtQmlIntegration>

namespace legal {

// The legal documents as QML sees them: `LegalDoc.Privacy`, `LegalDoc.Terms`, their titles and the consent
// sentence of the terms row.
class LegalDocs : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(LegalDoc)
    QML_SINGLETON
public:
    enum Value { Privacy = 0, Terms = 1 };
    Q_ENUM(Value)

    using QObject::QObject;

    Q_INVOKABLE static QString title(int doc);
    // "Я принимаю политику конфиденциальности и условия использования" (translated) with the two document
    // names as links "privacy" and "terms".
    Q_INVOKABLE static QString termsSentence();
};

} // namespace legal
