// A normal build keeps the service host on port 443 with the system roots and no local certificate.
#include "services/GrpcChannel.h"
#include "util/ServiceHost.h"

#include <gtest/gtest.h>

TEST(BuildSetting, NormalBuildUsesTheServiceHostOn443WithSystemRoots)
{
    EXPECT_EQ(util::talvikGrpcPort(), 443);
    EXPECT_TRUE(util::localServiceCertPath().isEmpty());
    EXPECT_EQ(util::serverHttpBase(), QStringLiteral("https://") + util::talvikGrpcHost());
    const auto target = services::ChannelTarget::serviceHost();
    EXPECT_EQ(target.target, util::talvikGrpcHost().toStdString() + ":443");
    EXPECT_TRUE(target.rootCertsPem.empty());
    EXPECT_TRUE(target.sslTargetNameOverride.empty());
}
