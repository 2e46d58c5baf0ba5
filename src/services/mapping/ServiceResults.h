/*
 * Plain records that the mapping functions fill. The defaults describe having no answer: no
 * further page, a translation that is not ok, no comments.
 */
#pragma once

#include "models/Message.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace services {

// One page of history, oldest first.
struct HistoryPage
{
    std::vector<model::Message> messages;
    bool hasMore = false;
};

struct TranslationResult
{
    QString translated;
    QString sourceLang;
    bool ok = false;
};

struct DiscussionInfo
{
    QString groupId;
    QString rootMessageId;
    int commentCount = 0;
    QStringList recentAvatars;
};

} // namespace services
