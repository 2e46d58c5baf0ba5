#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace storage {

class PrefsStore;

// What identifies this installation: the install id every call carries and the permanent-ban flag
// that survives a restart. The in-memory values are per process.
class DeviceInstall
{
public:
    static constexpr auto kInstallIdKey = "talvik_install_id";
    static constexpr auto kBannedKey = "talvik_permanently_banned";

    // Loads the flag and the id, minting and storing a new id when the stored one is not valid.
    // When storing fails the id lives in memory only.
    static QCoro::Task<void> ensure(PrefsStore &prefs);
    static QCoro::Task<void> ensure();

    static QString installId() { return s_installId; }
    static bool permanentlyBanned() { return s_permanentlyBanned; }

    static void markPermanentlyBanned(PrefsStore &prefs);
    static void clearPermanentlyBanned(PrefsStore &prefs);

    static bool isValid(const QString &id);
    static QString mint();

    // Test hook: forget the in-memory values.
    static void resetForTesting();

private:
    static inline QString s_installId;
    static inline bool s_permanentlyBanned = false;
};

} // namespace storage
