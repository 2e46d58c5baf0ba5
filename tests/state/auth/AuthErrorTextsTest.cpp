// The sign-in error texts: one table per function.
#include "state/auth/AuthErrorTexts.h"
#include "state/auth/AccountFailures.h"

#include <gtest/gtest.h>

using namespace state;

namespace {

// One failure, as its status code and the service's message, with the text the user should read
// for it.
struct Row
{
    int code;
    QString message;
    QString expected;
};

// Takes a plain function, which suits the free mapping functions. The tests that go through
// failureRule() call textFor() on a rule object and so loop over their rows themselves.
void check(QString (*map)(const AuthFailure &), const std::vector<Row> &rows)
{
    for (const Row &row : rows)
        EXPECT_EQ(map(AuthFailure{row.code, row.message}), row.expected)
            << row.code << " " << row.message.toStdString();
}

const QString kEmailFormat = QStringLiteral("Укажите почту в формате name@example.com");

// Codes 3, 7 and 16 share one text whatever the message says, so the card does not tell which part
// was wrong. For 8 and 9 the service's message wins once trimmed, and a blank one falls back to a
// fixed text: " " under code 8 gives the "too many requests" line. Code 6 ignores its message.
TEST(AuthErrorTexts, Login)
{
    check(loginError,
        {
            {3, "x", "Неверная почта или пароль"},
            {7, "x", "Неверная почта или пароль"},
            {16, "", "Неверная почта или пароль"},
            {4, "", "Нет соединения с сервером"},
            {14, "", "Нет соединения с сервером"},
            {5, "", "Нет аккаунта с такой почтой"},
            {8, "  Подождите минуту ", "Подождите минуту"},
            {8, " ", "Слишком много запросов — попробуйте позже"},
            {9, " Новое устройство: подтвердите вход ", "Новое устройство: подтвердите вход"},
            {9, "", "Это новое устройство. Обновите приложение и войдите снова."},
            {6, "exists", kGenericError},
            {13, "", kGenericError},
        });
}

// Here code 7 means the check was not passed, not wrong credentials as at login. Its message is
// shown when there is one.
TEST(AuthErrorTexts, LimitOrCaptcha)
{
    check(mapAuthLimitOrCaptchaError,
        {
            {4, "x", "Нет соединения с сервером"},
            {14, "x", "Нет соединения с сервером"},
            {7, "Капча", "Капча"},
            {7, "", "Проверка не пройдена — попробуйте ещё раз"},
            {8, "", "Слишком много запросов — попробуйте позже"},
            {5, "x", kGenericError},
        });
}

// Codes 3 and 9 have texts of their own here, while 14 and 7 read the same as in the limit and
// captcha table.
TEST(AuthErrorTexts, ResetRequest)
{
    check(mapPasswordResetRequestError,
        {
            {3, "bad", kEmailFormat},
            {9, "Почта не принимает письма", "Почта не принимает письма"},
            {9, "",
                "Не удалось отправить письмо на эту почту. Проверьте адрес и папку «Спам», либо используйте другую "
                "почту"},
            {14, "", "Нет соединения с сервером"},
            {7, "", "Проверка не пройдена — попробуйте ещё раз"},
        });
}

// Code 4 is an expired code here, not a lost connection as in the login table. Under code 3 the
// message picks the password bound: "at most 72" gives the upper limit, while "too short" names no
// number and gives the minimum of 8.
TEST(AuthErrorTexts, ResetConfirm)
{
    check(mapPasswordResetConfirmError,
        {
            {3, "password is at most 72 bytes", "Пароль: не длиннее 72 символов"},
            {3, "too short", "Пароль: минимум 8 символов"},
            {4, "", "Код истёк — запросите новый"},
            {4, "Срок вышел", "Срок вышел"},
            {8, "", "Слишком много попыток — запросите новый код"},
            {16, "whatever", "Неверный код"},
            {7, "", "Проверка не пройдена — попробуйте ещё раз"},
            {2, "", kGenericError},
        });
}

// Code 6 covers three refusals told apart by the message, without regard to case. "Tag RESERVED"
// mentions a tag as well, so reserved has to be looked for before taken; a message without either
// word is about the email.
TEST(AuthErrorTexts, Register)
{
    check(mapRegisterError,
        {
            {6, "Tag RESERVED", "Этот тег зарезервирован — выберите другой"},
            {6, "tag taken", "Этот тег уже занят"},
            {6, "exists", "Почта уже занята"},
            {9, "", "Не удалось отправить письмо на эту почту. Проверьте адрес или используйте другую"},
            {9, "Домен не принимает", "Домен не принимает"},
            {3, "username invalid", "Тег: 3–32 символа, латиница, цифры и _"},
            {14, "", "Нет соединения с сервером"},
        });
}

// Several rules can match one message, so their order decides. "TERMS and password" must give the
// terms text, and "username" contains "name", so the tag rule has to come before the name rule. A
// limit is read from the message where it has one: "at least 10" gives 10, while "password weak"
// falls back to 8.
TEST(AuthErrorTexts, RegisterInvalidArgumentRuleOrder)
{
    const std::pair<QString, QString> rows[] = {
        {"accepted_terms required", "Чтобы создать аккаунт, примите условия использования"},
        {"TERMS and password", "Чтобы создать аккаунт, примите условия использования"},
        {"password must be at least 10 characters", "Пароль: минимум 10 символов"},
        {"Password is at most 72", "Пароль: не длиннее 72 символов"},
        {"password weak", "Пароль: минимум 8 символов"},
        {"email malformed", kEmailFormat},
        {"username taken by name rules", "Тег: 3–32 символа, латиница, цифры и _"},
        {"tag", "Тег: 3–32 символа, латиница, цифры и _"},
        {"name required", "Отображаемое имя — обязательно"},
        {"name is longer than 64 characters", "Имя: не длиннее 64 символов"},
        {"something else", "Не получилось создать аккаунт. Проверьте имя, тег, почту и пароль"},
    };
    for (const auto &[message, expected] : rows)
        EXPECT_EQ(mapRegisterInvalidArgument(message), expected) << message.toStdString();
}

// Codes 5, 7 and 16 end the session, while an unreachable or failing service keeps it. The
// exception is a code 7 with PERMANENTLY_BANNED, which is not treated as an ordinary refusal; the
// match is case-sensitive, so the lower-case row still clears.
TEST(AuthErrorTexts, MeErrorClearsSession)
{
    const struct
    {
        int code;
        QString message;
        bool clears;
    } rows[] = {
        {5, "", true},
        {7, "denied", true},
        {16, "", true},
        {7, "user PERMANENTLY_BANNED", false},
        {7, "permanently_banned", true},
        {14, "", false},
        {4, "", false},
        {13, "", false},
        {services::kNoGrpcCode, "", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(meErrorClearsSession(AuthFailure{row.code, row.message}), row.clears) << row.code;
}

// A profile save the service refuses for a field's length says which field and how long it may be.
TEST(AuthErrorTexts, ProfileSaveNamesTheFieldOverItsLength)
{
    // The field and the limit both come from the message, but only under code 3: the same bio text
    // with code 9 stays generic. So does "name is required", which names a field but no length.
    const FailureRule &rule = failureRule(AccountOp::UpdateProfile);
    const std::vector<Row> rows = {
        {3, "bio is longer than 255 characters", "О себе: не длиннее 255 символов"},
        {3, "name is longer than 64 characters", "Имя: не длиннее 64 символов"},
        {3, "profile field is longer than 4096 characters", "Текст: не длиннее 4096 символов"},
        {3, "name is required", kGenericError},
        {9, "bio is longer than 255 characters", kGenericError},
        {14, "", "Нет соединения с сервером"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(rule.textFor(AuthFailure{row.code, row.message}), row.expected) << row.message.toStdString();
}

} // namespace

namespace {

// An appeal or a report the service refuses for its length says so in our words; its other refusals keep the
// service's own message.
TEST(AuthErrorTexts, AnAppealOverItsLengthIsRefusedInOurWords)
{
    // Two messages under code 3 are replaced by fixed texts. Code 9 passes its message through,
    // and an empty message leaves the general fallback.
    const FailureRule &rule = failureRule(AccountOp::Report);
    const std::vector<Row> rows = {
        {3, "text is longer than 4096 characters", "Текст: не длиннее 4096 символов"},
        {3, "text is required", "Напишите, с чем не согласны"},
        {9, "Дело уже обжаловано", "Дело уже обжаловано"},
        {13, "", "Не получилось"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(rule.textFor(AuthFailure{row.code, row.message}), row.expected) << row.message.toStdString();
}

} // namespace
