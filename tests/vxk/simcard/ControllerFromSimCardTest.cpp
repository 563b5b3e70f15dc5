// The controller inventory object and the connector filled from the records the card library
// returns for a simulated controller: what the facade's controller update will hand them.

#include "tests/cardlib/CardlibFixture.h"

#include "cardlib/records/CtrlCompanionRecords.h"
#include "cardlib/records/CtrlRecords.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"

#include <memory>
#include <string>

namespace {

using vxk::dtype::Controller;

long long intAt(Controller& c, int key) { return c.getValueAttributeInt(key); }
std::string strAt(Controller& c, int key) { return c.getValueAttributeStr(key); }

class ControllerFromSimCard : public cardlibtest::SimCardTest {};

TEST_F(ControllerFromSimCard, InventoryMatchesTheLibrarysRecords) {
    _QV_CTRL_INFO info{};
    ASSERT_EQ(0u, cardlibtest::send(1, 0, 0, &info, sizeof info));
    _QV_CTRL_PROP properties{};
    ASSERT_EQ(0u, cardlibtest::send(1, 1, 0, &properties, sizeof properties));
    _QV_MFC_MFG mfg{};
    ASSERT_EQ(0u, dcmd(0, QV_DCMD_CTRL_MFC_MFG, VK_DIR_FROM_DEVICE, &mfg, sizeof mfg));
    _QV_SAS_PHY_CONNECTIONS phys{};
    ASSERT_EQ(0u, dcmd(0, 0x07010000, VK_DIR_FROM_DEVICE, &phys, sizeof phys));
    _VK_ZH_DD_INFO_T ddInfo{};  // the card library answers no flash-card record

    char sas[17];
    Controller::formatSASAddr(0x500605B000001234ull, sas);
    fwk::dtype::OID oid = computl::Util::makeOid("Controller 0:", sas);
    Controller c(oid, nullptr, 0, info, mfg, sas, nullptr, nullptr, phys, ddInfo);

    EXPECT_EQ(Controller::LIBTYPE_QV, intAt(c, Controller::KEY_LIBTYPE));
    EXPECT_EQ(info.maxLDs, intAt(c, Controller::KEY_MAX_LDS));
    EXPECT_EQ(info.maxLDs == 0, c.isITControllerType());
    EXPECT_EQ(computl::Util::fieldText(info.productName, sizeof info.productName), strAt(c, 33));
    EXPECT_FALSE(strAt(c, Controller::KEY_SERIAL_NO).empty());
    EXPECT_EQ(info.pciVendorId, intAt(c, 0));
    EXPECT_EQ(info.maxPds, intAt(c, 195));
    EXPECT_EQ(info.memorySize, intAt(c, 53));
    EXPECT_EQ((info.raidLevels >> 2) & 1, intAt(c, 62));
    EXPECT_EQ("Controller 0:500605B000001234", strAt(c, Controller::KEY_CONTROLLER_OID));
    // Settings come from the block embedded in the information, which the library keeps in step
    // with the properties command.
    EXPECT_EQ(properties.rebuildRate, intAt(c, 125));
    EXPECT_EQ(properties.ccRate, intAt(c, 128));
    EXPECT_EQ((mfg.mfgDate >> 5) & 0xF, intAt(c, 151));

    // The phy table by phy number: the simulated card lists each phy's own address, the device
    // port address of the controller information, so every port is found at its phy's number.
    auto* tuple = dynamic_cast<fwk::dtype::TupleAttribute*>(c.getAttribute(233));
    ASSERT_NE(nullptr, tuple);
    ASSERT_EQ(info.devicePortCount, phys.count);
    ASSERT_EQ(static_cast<int>(info.devicePortCount), tuple->numElements());
    for (uint32_t phy = 0; phy < info.devicePortCount; ++phy) {
        SCOPED_TRACE(phy);
        fwk::dtype::ValueAttribute* address = tuple->getValueAttribute(static_cast<int>(phy));
        ASSERT_NE(nullptr, address);
        EXPECT_EQ(static_cast<long long>(info.devicePortAddr[phy]), address->getIntValue());
    }
}

} // namespace
