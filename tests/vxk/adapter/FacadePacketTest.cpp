#include <gtest/gtest.h>
TEST(FacadePacket, Placeholder) {}
