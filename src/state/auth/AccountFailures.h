#pragma once

#include "state/auth/AuthErrorTexts.h"

#include <QString>

#include <initializer_list>
#include <utility>
#include <vector>

namespace state {

// How an account operation lets a failure show.
enum class FailureStyle {
    ScreenError, // `busy` while running, the text goes to `error`, notified on every path
    Answer, // the text (or none, or an empty list) is the answer; no state change
    Toast, // the text is shown as a toast; the answer says whether it worked
    Silent, // ignored
};

// The failure rule of one operation: texts by gRPC code, the service's own message where it words the
// reason, and the text for everything else.
struct FailureRule
{
    FailureStyle style;
    std::vector<std::pair<std::vector<int>, QString>> byCode;
    QString fallback; // empty: no text (answer none / ignore)
    bool lookedUp = false; // texts pass through the translation lookup
    bool serverMessage = false; // a gRPC failure shows the service's trimmed message when it has one
    // A refusal of a field over its length says which field and how long it may be; of a missing text, what to write.
    bool tooLong = false;

    QString textFor(const AuthFailure &failure) const;
};

// The operations of the account and the staff desk, by failure rule.
enum class AccountOp {
    UpdateProfile,
    EnrollTotp,
    ConfirmTotp,
    DisableTotp,
    ChangePassword,
    DeleteAccount,
    Read, // checkUsername, sessions, settings and block-list reads
    RevokeSession,
    Report, // fileReport, appealStaffCase and the staff case actions
    Background, // refreshMe, pushSettings, loadMyReports, loadMyNotices
    StaffAdmin, // loadUsers, loadStaffGrants, setStaffMask
};

const FailureRule &failureRule(AccountOp op);

// "<field>: не длиннее N символов" for the service's refusal of a field over its length ("bio is longer than
// 255 characters"); empty for any other message.
QString tooLongText(const QString &message);

// The text of a failed operation under its rule.
template <typename T> QString failureText(AccountOp op, const services::Result<T> &result)
{
    return failureRule(op).textFor(AuthFailure::of(result));
}

} // namespace state
