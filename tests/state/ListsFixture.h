/*
 * Builds the application state over a preference file in a temporary directory and turns chat rows
 * into lists of ids, so that a test compares both order and membership with one string list.
 */
#pragma once

#include "AppStateFixture.h"
#include "storage/PrefsStore.h"

#include <QTemporaryDir>

// The application state with a real preference file, signed in as "u1" once chats are loaded.
class ListsTest : public AppStateTest
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<storage::PrefsStore> prefs;

    void SetUp() override
    {
        prefs = std::make_unique<storage::PrefsStore>(dir.filePath(QStringLiteral("prefs.json")));
        // A raw pointer: prefs keeps ownership, and it is set before make() is called.
        prefsStore = prefs.get();
        make();
    }

    static model::Chat timed(const QString &id, qint64 unix, bool pin = false)
    {
        model::Chat c = chat(id);
        c.timeUnix = unix;
        c.pin = pin;
        c.prev = QStringLiteral("…");
        return c;
    }

    QStringList ids(const std::vector<model::Chat> &chats) const
    {
        QStringList out;
        for (const auto &c : chats)
            out << c.id;
        return out;
    }
    QStringList visible() { return ids(app->order()->visibleChats()); }
    QStringList modelIds(const state::ChatRows *model) const { return ids(model->rows()); }
};
