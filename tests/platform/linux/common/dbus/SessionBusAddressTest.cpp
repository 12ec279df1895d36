/*
 * Checks that withoutServerGuid takes the guid key out of each entry of a D-Bus address list,
 * wherever it stands, and leaves the rest alone.
 */
#include <QString>
#include <gtest/gtest.h>

#include "platform/linux/common/dbus/SessionBusAddress.h"

namespace {

struct AddressCase {
    const char* given;
    const char* reached;
};

class SessionBusAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(SessionBusAddressTest, DropsServerGuidsAndKeepsEverythingElse) {
    EXPECT_EQ(SessionBusAddress::withoutServerGuid(QString::fromUtf8(GetParam().given)).toStdString(),
              GetParam().reached);
}

// Semicolons part the entries and commas their keys. In "/tmp/a%2cguid=x" the comma is
// percent-encoded, so that guid=x belongs to the path and stays.
INSTANTIATE_TEST_SUITE_P(
    Addresses, SessionBusAddressTest,
    testing::Values(AddressCase{"unix:path=/run/user/1000/bus", "unix:path=/run/user/1000/bus"},
                    AddressCase{"unix:path=/tmp/b,guid=0cdc1faab837", "unix:path=/tmp/b"},
                    AddressCase{"unix:guid=0cdc,abstract=/tmp/dbus-x", "unix:abstract=/tmp/dbus-x"},
                    AddressCase{"unix:path=/tmp/a%2cguid=x,guid=1;tcp:host=h,port=1,guid=2",
                                "unix:path=/tmp/a%2cguid=x;tcp:host=h,port=1"},
                    AddressCase{"autolaunch:", "autolaunch:"}, AddressCase{"", ""}));

}  // namespace
