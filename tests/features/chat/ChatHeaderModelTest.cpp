// The open chat's header over the real application state: where a tap on its title leads.
#include "features/chat/ChatHeaderModel.h"
#include "state/ListsFixture.h"
#include "state/admin/AdminState.h"
#include "state/guilds/GuildState.h"
#include "state/navigation/NavigationState.h"

namespace {

class ChatHeaderModelTest : public ListsTest
{ };

// A guild channel shows its members, a group or a channel (by flag or kind) its info, a direct chat its peer's
// profile; a direct chat without a known peer leads nowhere.
TEST_F(ChatHeaderModelTest, TitleLeadsToMembersInfoOrProfile)
{
    model::Chat channel = chat(QStringLiteral("c"));
    channel.kind = QStringLiteral("channel");
    model::Chat kindGroup = chat(QStringLiteral("k"));
    kindGroup.kind = QStringLiteral("group");
    model::Chat guild = chat(QStringLiteral("gch_1"));
    guild.kind = QStringLiteral("guild_text");
    guild.guildId = QStringLiteral("g1");
    loadChats({chat(QStringLiteral("dm"), QStringLiteral("u2")), chat(QStringLiteral("lone")),
        chat(QStringLiteral("g"), {}, true), channel, kindGroup, guild});
    chat::ChatHeaderModel header;
    header.setApp(app.get());

    enum class Leads { Profile, Info, Members, Nowhere };
    const std::pair<const char *, Leads> cases[] = {
        {"dm", Leads::Profile},
        {"lone", Leads::Nowhere},
        {"g", Leads::Info},
        {"c", Leads::Info},
        {"k", Leads::Info},
        {"gch_1", Leads::Members},
    };
    for (const auto &[id, leads] : cases) {
        SCOPED_TRACE(id);
        open(QString::fromLatin1(id));
        app->guilds()->closeMembersSheet();
        const QString infoBefore = app->admin()->chatInfoChatId();
        const std::optional<QString> profileBefore = app->nav()->profileUserId();
        header.openTitle();
        EXPECT_EQ(app->guilds()->membersSheetOpen(), leads == Leads::Members);
        EXPECT_EQ(app->admin()->chatInfoChatId(), leads == Leads::Info ? QString::fromLatin1(id) : infoBefore);
        EXPECT_EQ(app->nav()->profileUserId(),
            leads == Leads::Profile ? std::optional<QString>(QStringLiteral("u2")) : profileBefore);
    }
}

} // namespace
