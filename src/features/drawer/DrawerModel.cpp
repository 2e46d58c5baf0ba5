/*
 * Supplies QML with the drawer's menu entries and the user's own name, initials and gradient, and
 * carries out a chosen entry. Each engine has one shared model, found through a property on the
 * engine. Four flags set from outside decide which optional entries are listed, and a change to
 * one of them announces the whole list again. The user's name is read from the app state on every
 * call, not stored; a chosen key is acted on through that state where it can be and is announced
 * through requested() in either case.
 */
#include "features/drawer/DrawerModel.h"

#include "features/common/AppEnv.h"
#include "l10n/L10n.h"
#include "state/AppState.h"
#include "state/Detach.h"
#include "util/Identity.h"
#include "widgets/ViewEnv.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QVariantMap>

namespace drawer {

namespace {

// The name under which of() stores the model on the engine and finds it again.
const char *const kProperty = "_zelmorDrawerModel";

const QString kPerson = QStringLiteral("M20 21v-2a4 4 0 0 0-4-4H8a4 4 0 0 0-4 4v2M12 3a4 4 0 1 1 0 8 4 4 0 0 1 0-8Z");
const QString kBuilding
    = QStringLiteral("M3 5a2 2 0 0 1 2-2h6a2 2 0 0 1 2 2v2h6a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H5a2 2 0 0 "
                     "1-2-2V5ZM13 21V11M8 7h.01M8 11h.01M8 15h.01M17 11h.01M17 15h.01");
const QString kBookmark = QStringLiteral("M19 21l-7-5-7 5V5a2 2 0 0 1 2-2h10a2 2 0 0 1 2 2v14Z");
const QString kGear = QStringLiteral(
    "M12 8a4 4 0 1 0 0 8 4 4 0 0 0 0-8ZM19.4 15a1.65 1.65 0 0 0 .33 1.82l.06.06a2 2 0 1 1-2.83 2.83l-.06-.06a1.65 "
    "1.65 0 0 0-1.82-.33 1.65 1.65 0 0 0-1 1.51V21a2 2 0 0 1-4 0v-.09A1.65 1.65 0 0 0 9 19.4a1.65 1.65 0 0 "
    "0-1.82.33l-.06.06a2 2 0 1 1-2.83-2.83l.06-.06a1.65 1.65 0 0 0 .33-1.82 1.65 1.65 0 0 0-1.51-1H3a2 2 0 0 1 "
    "0-4h.09A1.65 1.65 0 0 0 4.6 9a1.65 1.65 0 0 0-.33-1.82l-.06-.06a2 2 0 1 1 2.83-2.83l.06.06a1.65 1.65 0 0 0 "
    "1.82.33H9a1.65 1.65 0 0 0 1-1.51V3a2 2 0 0 1 4 0v.09a1.65 1.65 0 0 0 1 1.51 1.65 1.65 0 0 0 "
    "1.82-.33l.06-.06a2 2 0 1 1 2.83 2.83l-.06.06a1.65 1.65 0 0 0-.33 1.82V9a1.65 1.65 0 0 0 1.51 1H21a2 2 0 0 1 0 "
    "4h-.09a1.65 1.65 0 0 0-1.51 1Z");
const QString kShield = QStringLiteral("M12 22s8-4 8-10V5l-8-3-8 3v7c0 6 8 10 8 10z");
const QString kFlag = QStringLiteral("M4 15s1-1 4-1 5 2 8 2 4-1 4-1V3s-1 1-4 1-5-2-8-2-4 1-4 1zM4 22v-7");

} // namespace

DrawerModel::DrawerModel(QObject *parent)
    : QObject(parent)
{ }

// The first call for an engine makes the model as its child, so the model goes when the engine
// does; later calls return that same object.
DrawerModel *DrawerModel::of(QQmlEngine *engine)
{
    if (auto *model = engine->property(kProperty).value<DrawerModel *>())
        return model;
    auto *model = new DrawerModel(engine);
    model->m_env = common::AppEnv::of(engine);
    connect(model->m_env, &common::AppEnv::appStateChanged, model, &DrawerModel::ownChanged);
    // The labels are looked up as they are read: a language switch reads them again at once.
    connect(widgets::ViewEnv::of(engine), &widgets::ViewEnv::localeRevChanged, model, &DrawerModel::entriesChanged);
    engine->setProperty(kProperty, QVariant::fromValue(model));
    return model;
}

DrawerModel *DrawerModel::create(QQmlEngine *engine, QJSEngine *)
{
    DrawerModel *model = of(engine);
    // The model is already owned as a child of the engine, so the QML side must not delete it as
    // well.
    QJSEngine::setObjectOwnership(model, QJSEngine::CppOwnership);
    return model;
}

// The order of the appends is the order of the list. With the queue and administrator flags on and
// the other two off it has 4 + 1 + 2 = 7 entries. The labels here are source strings; entries()
// puts them through l10n::tr.
QList<DrawerModel::Entry> DrawerModel::visibleEntries(
    bool canOpenStaffQueue, bool isStaffAdmin, bool hasMyReports, bool hasMyNotices)
{
    QList<Entry> entries{
        {QStringLiteral("profile"), QStringLiteral("Мой профиль"), kPerson},
        {QStringLiteral("createGuild"), QStringLiteral("Создать сервер"), kBuilding},
        {QStringLiteral("saved"), QStringLiteral("Избранное"), kBookmark},
        {QStringLiteral("settings"), QStringLiteral("Настройки"), kGear},
    };
    if (canOpenStaffQueue)
        entries.append({QStringLiteral("staffQueue"), QStringLiteral("Стол"), kShield});
    if (hasMyReports)
        entries.append({QStringLiteral("myReports"), QStringLiteral("Мои жалобы"), kFlag});
    if (hasMyNotices)
        entries.append({QStringLiteral("myNotices"), QStringLiteral("От модерации"), kFlag});
    if (isStaffAdmin) {
        entries.append({QStringLiteral("staffDesk"), QStringLiteral("Модераторы"), kShield});
        entries.append({QStringLiteral("staffAdmin"), QStringLiteral("Администрирование"), kShield});
    }
    return entries;
}

QString DrawerModel::footerText()
{
    return QStringLiteral("Zelmor Chat · Linux · ");
}

// Empty while there is no app state; ownInitials and ownGradient both start from this name, so the
// three agree.
QString DrawerModel::ownName() const
{
    const state::AppState *appState = m_env ? m_env->appState() : nullptr;
    return appState ? appState->myName() : QString();
}

QString DrawerModel::ownInitials() const
{
    return util::displayFor(ownName()).initials;
}

QString DrawerModel::ownGradient() const
{
    return util::displayFor(ownName()).gradient;
}

QVariantList DrawerModel::entries() const
{
    QVariantList out;
    // Staff administrators may open the queue whatever their mask says.
    for (const Entry &entry : visibleEntries(m_staffQueue || m_staffAdmin, m_staffAdmin, m_myReports, m_myNotices))
        out.append(QVariantMap{{QStringLiteral("key"), entry.key}, {QStringLiteral("label"), l10n::tr(entry.label)},
            {QStringLiteral("icon"), entry.icon}});
    return out;
}

// Shared by the four flag setters; a repeated value emits nothing, which saves QML from reading
// the list again.
void DrawerModel::set(bool &field, bool on)
{
    if (field == on)
        return;
    field = on;
    emit entriesChanged();
}

void DrawerModel::setCanOpenStaffQueue(bool on)
{
    set(m_staffQueue, on);
}

// Also brings in the queue entry, since entries() ORs this flag into the first argument.
void DrawerModel::setIsStaffAdmin(bool on)
{
    set(m_staffAdmin, on);
}

void DrawerModel::setHasMyReports(bool on)
{
    set(m_myReports, on);
}

void DrawerModel::setHasMyNotices(bool on)
{
    set(m_myNotices, on);
}

// Without an app state the key is only announced. Otherwise the drawer closes first, and
// requested() still goes out for the keys handled here, so a listener gets "profile", "saved",
// "settings" and "about" too and must not open them a second time.
void DrawerModel::activate(const QString &key)
{
    state::AppState *appState = m_env ? m_env->appState() : nullptr;
    if (!appState) {
        emit requested(key);
        return;
    }
    appState->nav()->closeDrawer();
    // The destinations of the state itself; the others belong to the layers that listen to requested().
    if (key == u"profile") {
        appState->nav()->openProfile(QString(), QString());
    } else if (key == u"saved") {
        state::detach(appState->nav()->openSavedMessages(), QStringLiteral("Drawer"));
    } else if (key == u"settings") {
        appState->settings()->openSettings();
    } else if (key == u"about") {
        // Not a key that visibleEntries lists; it opens the settings and then picks the "help"
        // section.
        appState->settings()->openSettings();
        appState->settings()->setSettingsSection(QStringLiteral("help"));
    }
    emit requested(key);
}

} // namespace drawer
