/*
 * Pins the ToString text of a default-constructed CSLoginMsg: zeros and empty strings.
 */
#include <gtest/gtest.h>
#include "protocol/GameMessages.h"
TEST(X, Y) { GameNetwork::Message::CSLoginMsg m; EXPECT_EQ(m.ToString(), "CSLoginMsg(Terminal: 0, OsType: 0, OsVersion: , DeviceModel: )"); }
