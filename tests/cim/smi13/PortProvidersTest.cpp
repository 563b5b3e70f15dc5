// The port and protocol endpoint classes through the CIM host: the controller side (SAS/SATA ports,
// initiator and ATA endpoints, connectivity collections, SAS connectors), the drive side (target
// endpoints and ports) and the host side (PCI device, SCSI protocol controller, its endpoint and
// port), over the simulated card and the integrated-RAID stand-in.

#include "tests/cim/smi13/PortProviderFixture.h"

#include "env/Trace.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "tests/env/EnvSandbox.h"
#include "vxk/dtype/Connector.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"

#include <algorithm>
#include <type_traits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace porttest {
namespace {

namespace cattr = vxk::dtype::ctrlattr;
namespace pdattr = vxk::dtype::pdattr;

// (Each name gets its instance back in the conformance suite over every class.)
TEST_F(PortProvidersTest, EveryClassListsItsInstancesOfTheCard) {
    // Two card controllers of 8 ports, the integrated-RAID controller of 2 and the initiator-target
    // controller of 8; drives 8 and 9 of controller 0 are the only SATA drives, all have one path.
    struct Row {
        const char* className;
        // The 26 of the four port-based classes is one instance per controller port, 8 + 8 + 2 +
        // 8. The target rows divide the 22 drives by interface into 20 SAS and 2 SATA, and a drive
        // with one path counts once as an endpoint and once as a port. The PCI device, SCSI
        // controller, SCSI endpoint and DA port rows hold one instance for each of the 4
        // controllers.
        std::size_t count;
    } const rows[] = {{"QVK_SASSATAPort", 26},
                      {"QVK_InitiatorProtocolEndpoint", 26},
                      {"QVK_ATAProtocolEndpoint", 26},
                      {"QVK_ConnectivityCollection", 26},
                      {"QVK_SASConnector", 4},
                      {"QVK_TargetSASProtocolEndpoint", 20},
                      {"QVK_TargetSATAProtocolEndpoint", 2},
                      {"QVK_TargetSASPort", 20},
                      {"QVK_TargetSATAPort", 2},
                      {"QVK_PCIDevice", 4},
                      {"QVK_SCSIProtocolController", 4},
                      {"QVK_SCSIProtocolEndpoint", 4},
                      {"QVK_DAPort", 4}};
    // Names and full instances are separate requests, so both are counted against the same number;
    // a class that drops an object from one of them shows up here. The ASSERT on the status leaves
    // the whole test, so rows after a failed request are not reached.
    for (Row const& row : rows) {
        SCOPED_TRACE(row.className);
        cimhost::Answer const listed = names(row.className);
        ASSERT_EQ(0, listed.rc) << listed.message;
        EXPECT_EQ(row.count, listed.items.size());
        EXPECT_EQ(row.count, all(row.className).size());
    }
}

// Starts from port 0 of controller 0, whose address is the controller's own SAS address with 0x in
// front, and follows that text through the initiator endpoint and the target endpoint. The host
// side is then checked on the names its three SCSI classes share.
TEST_F(PortProvidersTest, DefaultCardShowsItsFirstPortEndpointsAndHostSide) {
    std::string const sas = sasOf(0);
    ASSERT_EQ("500605B000000000", sas);
    // The helper gives an empty text for no match as well as for several, so the parts must pick
    // exactly one port. The quotes belong to the part: they make it match the whole DeviceID value
    // and not a longer text that merely contains the address.
    std::string const port = one("QVK_SASSATAPort", {"DeviceID=\"0x500605B000000000\"", "SystemName=\"" + sas + "\""});
    EXPECT_EQ("Port 0", prop(port, "ElementName"));
    EXPECT_EQ("95", prop(port, "PortType"));
    EXPECT_EQ("3", prop(port, "UsageRestriction"));
    EXPECT_EQ("{2}", prop(port, "OperationalStatus"));
    EXPECT_EQ("QVK_QuorvanHBA", prop(port, "SystemCreationClassName"));
    EXPECT_EQ("500605B000000000_0x500605B000000000", prop(port, "Tag"));
    // The same address with a lower-case b names no port, because keys are compared as exact text.
    // Status 6 is what the tests expect throughout for a path that names no instance.
    EXPECT_EQ(6, get("QVK_SASSATAPort", {{"SystemName", sas}, {"DeviceID", "0x500605b000000000"}}).rc);

    std::string const initiator = one("QVK_InitiatorProtocolEndpoint", {"Name=\"0x500605B000000000\""});
    EXPECT_EQ(prop(port, "Tag"), prop(initiator, "Tag"));
    EXPECT_EQ("Initiatorprotocol_0x500605B000000000", prop(initiator, "NameFormat"));
    EXPECT_EQ("8", prop(initiator, "ConnectionType"));
    EXPECT_EQ("2", prop(initiator, "Role"));

    // The Name is built from enclosure 252, device 0 and fixed words, and holds nothing of the
    // controller. The SAS address is therefore passed as a second part, so that a drive of the
    // same numbers on another controller cannot match as well.
    std::string const target = one("QVK_TargetSASProtocolEndpoint", {"Name=\"252_0_Protocol Endpoint\"", sas});
    EXPECT_EQ("252_0", prop(target, "DiskDrive_DeviceID"));
    EXPECT_EQ("500605B000000000_252_0", prop(target, "Tag"));
    EXPECT_EQ("0x500605B000000000", prop(target, "InitiatorProtocolEndpoint_Name"));
    EXPECT_EQ("TargetsasProtocol_0x500605B000000000", prop(target, "NameFormat"));
    EXPECT_EQ("SCSI", prop(target, "OtherTypeDescription"));
    // The Name alone is enough here, since the card's two SATA drives, 8 and 9, both belong to
    // controller 0. An endpoint of this class carries ConnectionType 3 and no
    // OtherTypeDescription, where the SAS one above says SCSI.
    std::string const sata = one("QVK_TargetSATAProtocolEndpoint", {"Name=\"252_8_Protocol Endpoint\""});
    EXPECT_EQ("3", prop(sata, "ConnectionType"));
    EXPECT_EQ("<absent>", prop(sata, "OtherTypeDescription"));
    EXPECT_EQ("TargetsataProtocol_0x500605B000000000", prop(sata, "NameFormat"));

    for (auto const& item : all("QVK_TargetSASPort"))
        EXPECT_EQ("{2}", prop(item, "OperationalStatus")) << item;

    // Each controller has one instance of this class, so its SAS address is enough to pick it out.
    // The address appears in the Name after the ElementName and an underscore, while the DeviceID
    // is a fixed text without the address.
    std::string const protocolController = one("QVK_SCSIProtocolController", {sas});
    EXPECT_EQ("Host SCSI Controller", prop(protocolController, "DeviceID"));
    EXPECT_EQ("ISCSI Controller_500605B000000000", prop(protocolController, "Name"));
    EXPECT_EQ("ISCSI Controller", prop(protocolController, "ElementName"));
    EXPECT_EQ("64", prop(protocolController, "MaxUnitsControlled"));
    std::string const daPort = one("QVK_DAPort", {"DeviceID=\"" + sas + "\""});
    EXPECT_EQ("82", prop(daPort, "PortType"));
    EXPECT_EQ("500605B000000000_Host Endpoint", prop(daPort, "SCSIProtocolEndpoint_Name"));
    std::string const endpoint = one("QVK_SCSIProtocolEndpoint", {sas});
    // The port and the protocol controller both carry the endpoint's Name in a property of their
    // own. All three texts must stay equal, here 500605B000000000_Host Endpoint, or the classes
    // can no longer be paired through it.
    EXPECT_EQ(prop(daPort, "SCSIProtocolEndpoint_Name"), prop(endpoint, "Name"));
    EXPECT_EQ(prop(protocolController, "SCSIProtocolEndpoint_Name"), prop(endpoint, "Name"));
    EXPECT_EQ("HostEndpoint", prop(endpoint, "NameFormat"));
}

// An initiator endpoint's PhyIndex is the number of the phy under which the controller's phy table
// holds the endpoint's address, whatever the address's place in its list; an address the table
// lacks reads as phy 0. Each row sets controller 0's first list and table; the enumeration and each
// endpoint asked by its path answer alike.
TEST_F(PortProvidersTest, InitiatorEndpointsTakeTheirPhyNumberFromThePhyTable) {
    std::string const sas = sasOf(0);
    // With the flag at 0 the second address list is not walked. Without this line its addresses
    // could add endpoints to the enumeration, and the comparison with the rows below, which
    // describe the first list only, would fail.
    setControllerAttributes(0, {{cattr::MORE_THAN_8_PHYS, 0}});
    struct Row {
        const char* name;
        std::vector<unsigned long long> addresses;
        std::vector<std::pair<int, unsigned long long>> table;
        std::vector<std::pair<std::string, std::string>> phyIndexes;  // Name -> PhyIndex, in order
    } const rows[] = {
        {"phys 3 and 5 hold the two addresses", {0x1F, 0, 0x2A}, {{3, 0x1F}, {5, 0x2A}}, {{"0x1F", "3"}, {"0x2A", "5"}}},
        {"an address the table lacks", {0x1F, 0x2B, 0x2A}, {{3, 0x1F}, {5, 0x2A}},
         {{"0x1F", "3"}, {"0x2B", "0"}, {"0x2A", "5"}}},
        {"an empty table", {0x1F, 0x2A}, {}, {{"0x1F", "0"}, {"0x2A", "0"}}},
        {"numbers unlike the places", {0x10, 0x11, 0x12}, {{1, 0x11}, {6, 0x12}, {7, 0x10}},
         {{"0x10", "7"}, {"0x11", "1"}, {"0x12", "6"}}},
    };
    // Each row replaces both the list and the table, so nothing of the row before remains and the
    // rows may stand in any order. In the first row 0x1F and 0x2A sit at places 0 and 2 but read
    // phys 3 and 5, which tells the table's number from the list's place.
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        setControllerList(0, cattr::DEVICE_PORT_ADDR, row.addresses);
        setPhyTable(0, row.table);
        std::vector<std::pair<std::string, std::string>> listed;
        for (auto const& item : all("QVK_InitiatorProtocolEndpoint"))
            if (prop(item, "SystemName") == sas)
                listed.emplace_back(prop(item, "Name"), prop(item, "PhyIndex"));
        // The comparison is of vectors, so order counts too: endpoints must come in the order of
        // the address list even where the phy numbers do not rise, as in the last row with 7, 1,
        // 6. The zero element of the first two rows must yield no entry.
        EXPECT_EQ(row.phyIndexes, listed);
        for (auto const& [name, phyIndex] : row.phyIndexes) {
            // The look-up by path has to find the phy number for one address by itself, so it is
            // asked again for every expected name. The ASSERT comes first because a failed answer
            // need not hold an item to read.
            cimhost::Answer const asked = get("QVK_InitiatorProtocolEndpoint", {{"SystemName", sas}, {"Name", name}});
            ASSERT_EQ(0, asked.rc) << name << ": " << asked.message;
            EXPECT_EQ(phyIndex, prop(asked.items.at(0), "PhyIndex")) << name;
        }
    }
}

// The simulated card's phy tables hold the addresses its controllers list, so every endpoint of
// the card shows the number of its own phy, each a different one; the integrated controllers report
// no phy table, and each of their endpoints shows phy 0.
TEST_F(PortProvidersTest, TheCardsEndpointsShowTheirPhysAndTheIntegratedOnesZero) {
    // Reads the expected numbers straight from the stored Controller objects, so that the
    // providers are checked against the table itself and not against a copy of its values in the
    // test. A controller id that matches no object gives an empty map.
    auto phyTableOf = [](uint32_t ctrlId) {
        std::map<std::string, std::string> phyOf;  // address text -> phy number
        for (vxk::dtype::Controller* c : cimtest::objectsOf<vxk::dtype::Controller>()) {
            if (c->getValueAttributeInt(cattr::CONTROLLER_ID) != ctrlId)
                continue;
            // A dynamic_cast of a null pointer gives null, so a controller without the attribute
            // and one whose attribute is of another type both leave the map empty. That is the
            // result expected of the integrated controllers.
            auto* table = dynamic_cast<fwk::dtype::TupleAttribute*>(c->getAttribute(cattr::PHY_CONNECTIONS));
            if (table == nullptr)
                continue;
            // The map is turned round, from phy to address into address to phy, because the test
            // looks up by an endpoint's Name. Two phys holding one address would collapse into a
            // single entry, and the size check in the loop below would then come out short.
            for (auto const& [phy, element] : table->getAttributeMap())
                phyOf[dynamic_cast<fwk::dtype::ValueAttribute*>(element)->getStrValue(true)] = std::to_string(phy);
        }
        return phyOf;
    };
    struct Case {
        uint32_t ctrlId;
        std::size_t endpoints;
        bool phyTable;  // the controller reports one
    } const cases[] = {{0, 8, true}, {1, 8, true}, {IR_ID, 2, false}, {IT_ID, 8, false}};
    for (Case const& c : cases) {
        std::string const sas = sasOf(c.ctrlId);
        SCOPED_TRACE(sas);
        std::map<std::string, std::string> const phyOf = phyTableOf(c.ctrlId);
        // For controllers 0 and 1 the table must have 8 distinct addresses, one for each endpoint;
        // for the integrated ones it must be empty. This checks the ground the rest of the loop
        // stands on before any endpoint is read.
        EXPECT_EQ(c.phyTable ? c.endpoints : 0u, phyOf.size());
        std::set<std::string> phys;
        std::size_t endpoints = 0;
        for (auto const& item : all("QVK_InitiatorProtocolEndpoint")) {
            if (prop(item, "SystemName") != sas)
                continue;
            ++endpoints;
            std::string const name = prop(item, "Name");
            std::string const phyIndex = prop(item, "PhyIndex");
            if (c.phyTable) {
                // The entry must exist before it is read, since at() throws for an address that is
                // missing. Stopping here names the endpoint that has no phy.
                ASSERT_EQ(1u, phyOf.count(name)) << name << " is in no phy table entry";
                EXPECT_EQ(phyOf.at(name), phyIndex) << name;
                phys.insert(phyIndex);
            } else {
                EXPECT_EQ("0", phyIndex) << name;
            }
        }
        // Counts the endpoints that were really compared. If no instance carried this SystemName,
        // the loop would check nothing, and this is the line that would notice.
        EXPECT_EQ(c.endpoints, endpoints);
        if (c.phyTable) {
            // The set drops repeated numbers, so 8 entries for 8 endpoints mean that no two
            // endpoints share a phy.
            EXPECT_EQ(c.endpoints, phys.size());  // one phy per endpoint
        }
    }
}

// The texts by which the default association table pairs the classes, character for character.
TEST_F(PortProvidersTest, PairingTextsAgreeAcrossTheClasses) {
    // Begins at the ports of one controller and looks for the partner of each in the other classes
    // by the shared text. All four controllers are walked because the system class word and the
    // number of ports differ between them.
    for (uint32_t ctrl : {0u, 1u, IR_ID, IT_ID}) {
        std::string const sas = sasOf(ctrl);
        SCOPED_TRACE(sas);
        std::vector<std::string> ports;
        for (auto const& port : all("QVK_SASSATAPort"))
            if (prop(port, "SystemName") == sas)
                ports.push_back(port);
        // With no ports the loop below would pass without comparing anything, so an empty list
        // ends the test here.
        ASSERT_FALSE(ports.empty());
        for (auto const& port : ports) {
            std::string const address = prop(port, "DeviceID");
            // The port's DeviceID is the initiator endpoint's Name, character for character. The
            // controller's address is given as well, so that the endpoint found is one of the same
            // controller.
            std::string const initiator = one("QVK_InitiatorProtocolEndpoint", {"Name=\"" + address + "\"", sas});
            EXPECT_EQ(prop(port, "Tag"), prop(initiator, "Tag"));
            EXPECT_EQ(prop(port, "SystemCreationClassName"), prop(initiator, "SystemCreationClassName"));
            std::string const collection =
                one("QVK_ConnectivityCollection", {"InstanceID=\"" + sas + "_PortCollection_" + address + "\""});
            EXPECT_EQ(address, prop(collection, "InitiatorProtocolEndpoint_Name"));
            EXPECT_EQ(sas, prop(collection, "ComputerSystem_Name"));
            EXPECT_NE("", one("QVK_ATAProtocolEndpoint", {"Name=\"" + address + "\"", sas}));
        }
        // Each drive's endpoint names a port of its own controller and carries the Tag of its ports.
        for (const char* kind : {"SAS", "SATA"}) {
            // The class names are put together from the kind: SAS gives
            // QVK_TargetSASProtocolEndpoint here and QVK_TargetSASPort below, SATA the matching
            // two. An endpoint is thus compared with ports of its own kind.
            for (auto const& target : all(std::string("QVK_Target") + kind + "ProtocolEndpoint")) {
                if (prop(target, "SystemName") != sas)
                    continue;
                EXPECT_TRUE(std::any_of(ports.begin(), ports.end(), [&](const std::string& p) {
                    return prop(p, "DeviceID") == prop(target, "InitiatorProtocolEndpoint_Name");
                })) << target;
                std::vector<std::string> drivePorts;
                for (auto const& p : all(std::string("QVK_Target") + kind + "Port"))
                    if (prop(p, "Tag") == prop(target, "Tag"))
                        drivePorts.push_back(p);
                // Exactly one port may carry the endpoint's Tag, as the default drives have a
                // single path. The Tag starts with the controller's SAS address, so drives of
                // equal numbers on two controllers do not mix. A drive with two paths would give
                // two ports here.
                EXPECT_EQ(1u, drivePorts.size()) << target;
                for (auto const& p : drivePorts)
                    EXPECT_EQ(prop(target, "DiskDrive_DeviceID"), prop(p, "DiskDrive_DeviceID"));
            }
        }
    }
    // The system class word by family, and the initiator-target test asked where each class asks it.
    for (const char* className : {"QVK_SASSATAPort", "QVK_InitiatorProtocolEndpoint", "QVK_PCIDevice", "QVK_DAPort",
                                  "QVK_TargetSASPort", "QVK_TargetSASProtocolEndpoint"}) {
        SCOPED_TRACE(className);
        std::size_t integrated = 0;
        for (auto const& item : all(className)) {
            // The increment stands inside the condition to count the matches. Being a
            // pre-increment from 0 it yields at least 1, so it never turns a match into a
            // mismatch.
            if (prop(item, "SystemName") == sasOf(IR_ID) && ++integrated) {
                EXPECT_EQ("QVK_IntegratedRAID", prop(item, "SystemCreationClassName"));
            }
            if (prop(item, "SystemName") == sasOf(IT_ID)) {
                EXPECT_EQ("QVK_InitiatorTargetController", prop(item, "SystemCreationClassName"));
            }
        }
        // At least one instance of the integrated-RAID controller must have been seen, or its
        // class word was never compared for this class.
        EXPECT_GT(integrated, 0u);
    }
}

// The address lists as the controller-side classes walk them: zero elements are no port but keep
// their position, the second list follows only when the controller says it has more than eight
// phys, and a request names a port by its exact text.
TEST_F(PortProvidersTest, ControllerSideClassesWalkTheAddressListsAlike) {
    std::string const sas = sasOf(0);
    setControllerList(0, cattr::DEVICE_PORT_ADDR, {0x1F, 0, 0x2A});
    // The second list is filled while the flag below is still 0. This shows that the flag decides
    // whether the list is walked, and not whether the list holds anything.
    setControllerList(0, cattr::DEVICE_PORT_ADDR2, {0x33});
    setPhyTable(0, {{3, 0x1F}, {5, 0x2A}});
    setControllerAttributes(0, {{cattr::MORE_THAN_8_PHYS, 0}});

    // Selects by the address anywhere in the printed instance and not by SystemName, since a
    // connectivity collection is keyed by its InstanceID, which has the address in it. One filter
    // thus serves all four classes.
    auto ofController = [&](const std::string& className) {
        std::vector<std::string> mine;
        for (auto const& item : all(className))
            if (contains(item, sas))
                mine.push_back(item);
        return mine;
    };
    std::vector<std::string> ports = ofController("QVK_SASSATAPort");
    // The size is asserted before the elements are indexed. The list 0x1F, 0, 0x2A gives two
    // ports, at positions 0 and 2: the zero yields no port but still uses up position 1, so the
    // second port is called Port 2.
    ASSERT_EQ(2u, ports.size());
    EXPECT_EQ("0x1F", prop(ports[0], "DeviceID"));
    EXPECT_EQ("Port 0", prop(ports[0], "ElementName"));
    EXPECT_EQ("0x2A", prop(ports[1], "DeviceID"));
    EXPECT_EQ("Port 2", prop(ports[1], "ElementName"));
    std::vector<std::string> initiators = ofController("QVK_InitiatorProtocolEndpoint");
    ASSERT_EQ(2u, initiators.size());
    EXPECT_EQ("3", prop(initiators[0], "PhyIndex"));
    EXPECT_EQ("5", prop(initiators[1], "PhyIndex"));
    std::vector<std::string> collections = ofController("QVK_ConnectivityCollection");
    ASSERT_EQ(2u, collections.size());
    EXPECT_EQ(sas + "_PortCollection_0x1F", prop(collections[0], "InstanceID"));
    EXPECT_EQ(sas + "_PortCollection_0x2A", prop(collections[1], "InstanceID"));
    EXPECT_EQ(2u, ofController("QVK_ATAProtocolEndpoint").size());
    // Address 0x33 is stored in the second list but cannot be asked for while the flag is 0, so
    // the look-up by path obeys the same rule as the enumeration.
    EXPECT_EQ(6, get("QVK_SASSATAPort", {{"SystemName", sas}, {"DeviceID", "0x33"}}).rc);

    // More than eight phys: the second list follows, its positions counted from 0 again; the phy
    // table lacks its address.
    setControllerAttributes(0, {{cattr::MORE_THAN_8_PHYS, 1}});
    // The instances are printed texts taken at the time of the request, so the lists are fetched
    // again after the flag has changed. The new port comes last and is a second one called Port 0;
    // within a controller the DeviceID tells ports apart, the ElementName does not.
    ports = ofController("QVK_SASSATAPort");
    ASSERT_EQ(3u, ports.size());
    EXPECT_EQ("0x33", prop(ports[2], "DeviceID"));
    EXPECT_EQ("Port 0", prop(ports[2], "ElementName"));
    initiators = ofController("QVK_InitiatorProtocolEndpoint");
    ASSERT_EQ(3u, initiators.size());
    EXPECT_EQ("0", prop(initiators[2], "PhyIndex"));

    // Requests: the class's key with the controller's SAS address, as rows.
    struct Case {
        const char* name;
        std::string address;
        int rc;
        const char* answered;  // the port answered, when rc is 0
    } const cases[] = {
        {"first list", "0x2A", 0, "0x2A"},
        {"second list", "0x33", 0, "0x33"},
        {"lower-case digits", "0x2a", 6, nullptr},
        {"leading zero", "0x02A", 6, nullptr},
        {"zero address", "0x0", 6, nullptr},
        {"decimal", "42", 6, nullptr},
        // The look-up takes the first port for an empty address, which answers only to its own.
        {"empty: the first port found, not its own address", "", 6, nullptr},
    };
    // Each address is put to all four classes, which must agree on the status. The value 42 is
    // 0x2A in decimal: the number is right but the text is not the port's, so it is refused like
    // the lower-case and zero-padded forms.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        cimhost::Answer const port = get("QVK_SASSATAPort", {{"SystemName", sas}, {"DeviceID", c.address}});
        cimhost::Answer const initiator = get("QVK_InitiatorProtocolEndpoint", {{"SystemName", sas}, {"Name", c.address}});
        cimhost::Answer const ata = get("QVK_ATAProtocolEndpoint", {{"SystemName", sas}, {"Name", c.address}});
        cimhost::Answer const collection =
            get("QVK_ConnectivityCollection", {{"InstanceID", sas + "_PortCollection_" + c.address}});
        for (cimhost::Answer const* a : {&port, &initiator, &ata, &collection}) {
            ASSERT_EQ(c.rc, a->rc) << a->message;
            if (c.rc == 0) {
                // The answers are told apart by comparing pointers, since the four classes keep
                // the address in different properties: the collection in its reference to the
                // initiator endpoint, the port in DeviceID, the two endpoints in Name.
                EXPECT_EQ(c.answered, prop(a->items.at(0), a == &collection ? "InitiatorProtocolEndpoint_Name"
                                                                             : (a == &port ? "DeviceID" : "Name")));
            }
        }
    }
    // A port answered by its address shows its own position and phy.
    EXPECT_EQ("Port 2", prop(get("QVK_SASSATAPort", {{"SystemName", sas}, {"DeviceID", "0x2A"}}).items.at(0), "ElementName"));
    // The single look-up must arrive at the same phy as the walk over the list: 0x2A stands at
    // place 2 but the table holds it under 5.
    EXPECT_EQ("5", prop(get("QVK_InitiatorProtocolEndpoint", {{"SystemName", sas}, {"Name", "0x2A"}}).items.at(0), "PhyIndex"));

    // Paths that name no controller, or lack a key the look-up reads: they name no instance.
    expectStatuses({
        {"system name in lower case", "QVK_SASSATAPort", {{"SystemName", "500605b000000000"}, {"DeviceID", "0x2A"}}, 6},
        {"no DeviceID", "QVK_SASSATAPort", {{"SystemName", sas}}, 6},
        {"no SystemName", "QVK_SASSATAPort", {{"DeviceID", "0x2A"}}, 6},
        {"no Name", "QVK_InitiatorProtocolEndpoint", {{"SystemName", sas}}, 6},
        {"no SystemName", "QVK_ATAProtocolEndpoint", {{"Name", "0x2A"}}, 6},
        {"no InstanceID", "QVK_ConnectivityCollection", {}, 6},
        {"no underscore", "QVK_ConnectivityCollection", {{"InstanceID", sas + "PortCollection0x2A"}}, 6},
        {"no collection word", "QVK_ConnectivityCollection", {{"InstanceID", sas + "_Collection_0x2A"}}, 6},
        // The look-ups do not read these texts and keys, but an instance answers only to its own.
        {"text before the word", "QVK_ConnectivityCollection", {{"InstanceID", sas + "_any_PortCollection_0x2A"}}, 6},
        {"other keys of other values", "QVK_SASSATAPort",
         {{"SystemName", sas}, {"DeviceID", "0x2A"}, {"CreationClassName", "QVK_Other"}, {"SystemCreationClassName", "x"}}, 6},
        {"other keys of its own values", "QVK_SASSATAPort",
         {{"SystemName", sas}, {"DeviceID", "0x2A"}, {"CreationClassName", "QVK_SASSATAPort"},
          {"SystemCreationClassName", "QVK_QuorvanHBA"}}, 0},
    });
}

// The target endpoints: the drive's port byte read as a bitmap on every family (highest set bit),
// the drive named by enclosure and device id on the controller the path names.
TEST_F(PortProvidersTest, TargetEndpointsNameThePortTheDriveHangsOnAndTheirOwnController) {
    // The port is the number of the highest set bit: 2 gives port 1, 128 gives port 7, 12 is
    // binary 1100 and gives port 3, and 0 falls to port 0. On the second controller 0x20 gives
    // port 5. The port number then shows as the last digit of the addresses expected below.
    restartOver(R"({"controllers":[
        {"enclosures":[{"deviceId":252,"slots":4}],
         "drives":[{"deviceId":0,"enclosure":252,"slot":0,"portBitmap":2},
                   {"deviceId":1,"enclosure":252,"slot":1,"portBitmap":128},
                   {"deviceId":2,"enclosure":252,"slot":2,"interface":"SATA","portBitmap":12},
                   {"deviceId":3,"enclosure":252,"slot":3,"portBitmap":0}]},
        {"enclosures":[{"deviceId":252,"slots":4}],
         "drives":[{"deviceId":0,"enclosure":252,"slot":0,"portBitmap":"0x20"}]}]})");
    std::string const sas0 = sasOf(0);
    std::string const sas1 = sasOf(1);
    struct Case {
        const char* className;
        std::string sas;
        const char* drive;
        std::string port;  // the controller port's address, "" when none
    } const cases[] = {
        {"QVK_TargetSASProtocolEndpoint", sas0, "252_0", "0x500605B000000001"},
        {"QVK_TargetSASProtocolEndpoint", sas0, "252_1", "0x500605B000000007"},
        {"QVK_TargetSATAProtocolEndpoint", sas0, "252_2", "0x500605B000000003"},
        {"QVK_TargetSASProtocolEndpoint", sas0, "252_3", "0x500605B000000000"},
        {"QVK_TargetSASProtocolEndpoint", sas1, "252_0", "0x500605B000010005"},
    };
    // Drive 252_0 occurs on both controllers with different ports, 1 and 5, so these two rows pass
    // only if the SystemName of the path chooses the controller. The Tag is checked along with the
    // port, to show that the drive found is that controller's own.
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + c.sas + " " + c.drive);
        cimhost::Answer const a = get(c.className, {{"SystemName", c.sas}, {"Name", std::string(c.drive) + "_Protocol Endpoint"}});
        ASSERT_EQ(0, a.rc) << a.message;
        EXPECT_EQ(c.sas + "_" + c.drive, prop(a.items[0], "Tag"));
        EXPECT_EQ(c.port, prop(a.items[0], "InitiatorProtocolEndpoint_Name"));
    }
    // A port the controller does not have: the pairing text is left out, never sent empty.
    setDriveAttributes(IR_ID, 3, {{pdattr::PORT_BITMAP, 0x80}});
    // The underscore after the 3 ends the device number, so that a drive numbered 30 or above
    // could not match this part.
    std::string const far = one("QVK_TargetSASProtocolEndpoint", {"65535_3_", sasOf(IR_ID)});
    EXPECT_EQ("<absent>", prop(far, "InitiatorProtocolEndpoint_Name"));
    EXPECT_EQ("TargetsasProtocol_", prop(far, "NameFormat"));

    expectStatuses({
        // The look-up reads the drive from the first two pieces; the endpoint answers only to its own Name.
        {"another third piece", "QVK_TargetSASProtocolEndpoint", {{"SystemName", sas0}, {"Name", "252_0_x"}}, 6},
        {"empty third piece", "QVK_TargetSASProtocolEndpoint", {{"SystemName", sas0}, {"Name", "252_0_"}}, 6},
        {"one underscore", "QVK_TargetSASProtocolEndpoint", {{"SystemName", sas0}, {"Name", "252_0"}}, 6},
        {"no underscore", "QVK_TargetSASProtocolEndpoint", {{"SystemName", sas0}, {"Name", "252"}}, 6},
        {"a SATA drive of the SAS class", "QVK_TargetSASProtocolEndpoint", {{"SystemName", sas0}, {"Name", "252_2_Protocol Endpoint"}}, 6},
        {"no such drive", "QVK_TargetSATAProtocolEndpoint", {{"SystemName", sas0}, {"Name", "252_9_Protocol Endpoint"}}, 6},
        {"a controller without the drive", "QVK_TargetSASProtocolEndpoint", {{"SystemName", sasOf(IR_ID)}, {"Name", "252_0_Protocol Endpoint"}}, 6},
        {"no such controller", "QVK_TargetSASProtocolEndpoint", {{"SystemName", "nobody"}, {"Name", "252_0_Protocol Endpoint"}}, 6},
        {"no Name", "QVK_TargetSASProtocolEndpoint", {{"SystemName", sas0}}, 6},
        {"no SystemName", "QVK_TargetSASProtocolEndpoint", {{"Name", "252_0_Protocol Endpoint"}}, 6},
    });
}

// The target ports: one per non-zero path, the path's own broken bit as its status, the speed
// tables of each class, and each class's look-up.
TEST_F(PortProvidersTest, TargetPortsShowEachPathWithItsOwnStatusAndSpeeds) {
    // The brokenPaths value is a bitmap over the paths: 2 sets bit 1 and marks the second path of
    // drive 0, 1 sets bit 0 and marks the sole path of drive 2. The SATA drive has two paths and
    // no mark, which gives its look-up a first and a last path to find.
    restartOver(R"({"controllers":[
        {"enclosures":[{"deviceId":252,"slots":4}],
         "drives":[{"deviceId":0,"enclosure":252,"slot":0,"sasAddress":"0x5000C50000000100",
                    "secondPathSasAddress":"0x5000C50000000101","brokenPaths":2},
                   {"deviceId":1,"enclosure":252,"slot":1,"interface":"SATA","sasAddress":"0x5000C50000000200",
                    "secondPathSasAddress":"0x5000C50000000201"},
                   {"deviceId":2,"enclosure":252,"slot":2,"sasAddress":"0x5000C50000000300","brokenPaths":1}]}]})");
    std::string const sas = sasOf(0);
    // A target port's DeviceID is the decimal text of the path's address, unlike the controller
    // ports, which use hexadecimal with 0x. The expected texts are therefore made with to_string
    // from the numbers in the configuration above.
    std::string const first = std::to_string(0x5000C50000000100LL);
    std::string const second = std::to_string(0x5000C50000000101LL);
    std::vector<std::string> dual;
    for (auto const& port : all("QVK_TargetSASPort"))
        if (prop(port, "Tag") == sas + "_252_0")
            dual.push_back(port);
    // Both ports of the drive share one Tag, and only their DeviceID tells them apart. They come
    // in path order, so with bit 1 set the first reads {2} and the second {13}.
    ASSERT_EQ(2u, dual.size());
    EXPECT_EQ(first, prop(dual[0], "DeviceID"));
    EXPECT_EQ("{2}", prop(dual[0], "OperationalStatus"));
    EXPECT_EQ(second, prop(dual[1], "DeviceID"));
    EXPECT_EQ("{13}", prop(dual[1], "OperationalStatus"));
    EXPECT_EQ("Drive Port:" + second, prop(dual[1], "ElementName"));
    EXPECT_EQ(second, prop(dual[1], "PermanentAddress"));
    EXPECT_EQ("94", prop(dual[1], "PortType"));
    EXPECT_EQ("2", prop(dual[1], "UsageRestriction"));
    EXPECT_EQ("252_0", prop(dual[1], "DiskDrive_DeviceID"));
    // The address alone finds this port, as it belongs to one drive with one path. Bit 0 is set
    // for it, so the first path can be the marked one too.
    EXPECT_EQ("{13}", prop(one("QVK_TargetSASPort", {std::to_string(0x5000C50000000300LL)}), "OperationalStatus"));

    struct Case {
        const char* name;
        const char* className;
        std::string deviceId;
        int rc;
        std::string answered;
    } const cases[] = {
        {"the second path", "QVK_TargetSASPort", second, 0, second},
        {"the second path named with another controller's SystemName", "QVK_TargetSASPort", second, 6, ""},
        {"hexadecimal", "QVK_TargetSASPort", "0x5000C50000000101", 6, ""},
        {"zero", "QVK_TargetSASPort", "0", 6, ""},
        {"SAS: empty finds the first port of all, which answers only to its own", "QVK_TargetSASPort", "", 6, ""},
        {"a SATA path of the SAS class", "QVK_TargetSASPort", std::to_string(0x5000C50000000200LL), 6, ""},
        {"SATA: the first of two paths", "QVK_TargetSATAPort", std::to_string(0x5000C50000000200LL), 0,
         std::to_string(0x5000C50000000200LL)},
        {"SATA: the last path", "QVK_TargetSATAPort", std::to_string(0x5000C50000000201LL), 0,
         std::to_string(0x5000C50000000201LL)},
        {"SATA: empty names none", "QVK_TargetSATAPort", "", 6, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's name is read as data here: the row that speaks of another controller is sent
        // with a different SystemName. Renaming that row would send the drive's own controller
        // instead, and the answer would be 0 where 6 is expected.
        bool const otherSystem = std::string(c.name).find("another controller") != std::string::npos;
        cimhost::Answer const a = get(c.className, {{"SystemName", otherSystem ? sasOf(1) : sas}, {"DeviceID", c.deviceId}});
        ASSERT_EQ(c.rc, a.rc) << a.message;
        if (c.rc == 0) {
            EXPECT_EQ(c.answered, prop(a.items.at(0), "DeviceID"));
        }
    }
    // A path without the DeviceID the look-up reads names no port.
    EXPECT_EQ(6, get("QVK_TargetSASPort", {{"SystemName", sas}}).rc);

    struct Speeds {
        const char* name;
        long long drive;  // 0 SAS, 1 SATA
        // The link code shows as Speed and the device code as MaxSpeed. Code 3 gives 6000000000
        // and code 4 gives 12000000000 in either column. Code 1 is 1500000000 for a SATA link but
        // 0 for a SAS link, and 0 and 9 give 0 in the SATA row.
        long long link;
        long long device;
        const char* speed;
        const char* maxSpeed;
        // SAS ports show 94 in both rows. For SATA the value changes with the codes: 92 in the
        // rows with link code 1 or 0, and 93 in the row with link code 3.
        const char* portType;
    } const speeds[] = {
        {"SAS 1.5 Gbit/s is unknown", 0, 1, 4, "0", "12000000000", "94"},
        {"SAS 12 Gbit/s", 0, 4, 3, "12000000000", "6000000000", "94"},
        {"SATA 1.5 Gbit/s", 1, 1, 2, "1500000000", "3000000000", "92"},
        {"SATA 6 Gbit/s", 1, 3, 4, "6000000000", "12000000000", "93"},
        {"SATA no code", 1, 0, 9, "0", "0", "92"},
    };
    for (Speeds const& s : speeds) {
        SCOPED_TRACE(s.name);
        // Both codes are written for every row, so a row does not depend on what an earlier one
        // left on the same drive. Drive 0 has two ports, which is why the port is then picked by
        // the quoted address of its first path.
        setDriveAttributes(0, s.drive, {{pdattr::LINK_SPEED, s.link}, {pdattr::DEVICE_SPEED, s.device}});
        std::string const port = one(s.drive == 0 ? "QVK_TargetSASPort" : "QVK_TargetSATAPort",
                                     {"DeviceID=\"" + std::to_string(s.drive == 0 ? 0x5000C50000000100LL
                                                                                    : 0x5000C50000000200LL) + "\""});
        EXPECT_EQ(s.speed, prop(port, "Speed"));
        EXPECT_EQ(s.maxSpeed, prop(port, "MaxSpeed"));
        EXPECT_EQ(s.portType, prop(port, "PortType"));
    }
}

TEST_F(PortProvidersTest, PciDeviceShowsTheHeaderOfTheCardLibrarysControllersOnly) {
    std::string const sas = sasOf(0);
    // The DeviceID is the controller's SAS address followed by a fixed suffix. The properties
    // listed next are checked for being present, not for their values; the values follow once the
    // test has set some itself.
    std::string pci = one("QVK_PCIDevice", {"DeviceID=\"" + sas + "_PCIController\""});
    for (const char* p : {"BusNumber", "DeviceNumber", "FunctionNumber", "CommandRegister", "InterruptPin", "ClassCode",
                          "CacheLineSize", "LatencyTimer", "ExpansionROMBaseAddress", "SelfTestEnabled", "BaseAddress",
                          "SubsystemID", "SubsystemVendorID", "MinGrantTime", "MaxLatency"})
        EXPECT_NE("<absent>", prop(pci, p)) << p;
    // Another family: the three numbers (the stand-in's bus) and no header.
    std::string const ir = one("QVK_PCIDevice", {sasOf(IR_ID)});
    // The bus number is still reported for this controller, while the header registers are left
    // out of the instance and not shown as 0.
    EXPECT_EQ("3", prop(ir, "BusNumber"));
    EXPECT_EQ("<absent>", prop(ir, "CommandRegister"));
    EXPECT_EQ("<absent>", prop(ir, "BaseAddress"));
    EXPECT_EQ("QVK_IntegratedRAID", prop(ir, "SystemCreationClassName"));

    setControllerAttributes(0, {{cattr::PCI_BUS, 5}, {cattr::PCI_BUILT_IN_SELF_TEST, 0x80}, {cattr::PCI_SUBSYSTEM_ID, 0x9261}});
    // The text read earlier does not follow the change, so the instance is fetched again.
    // SubsystemID is shown in decimal: 0x9261 must read 37473.
    pci = one("QVK_PCIDevice", {sas});
    EXPECT_EQ("5", prop(pci, "BusNumber"));
    EXPECT_EQ("true", prop(pci, "SelfTestEnabled"));
    EXPECT_EQ(std::to_string(0x9261), prop(pci, "SubsystemID"));
    // The self-test register reads true with 0x80 and false with 0. Both are tried, since a
    // constant answer would satisfy one of them.
    setControllerAttributes(0, {{cattr::PCI_BUILT_IN_SELF_TEST, 0}});
    EXPECT_EQ("false", prop(one("QVK_PCIDevice", {sas}), "SelfTestEnabled"));

    // The controller is looked up by the part of the DeviceID before the suffix, which must end
    // the text exactly, so a further 0 after it is refused. A SystemName may be left out of a
    // path, but one that is given has to be the instance's own.
    expectStatuses({
        {"its SystemName", "QVK_PCIDevice", {{"SystemName", sas}, {"DeviceID", sas + "_PCIController"}}, 0},
        {"another SystemName", "QVK_PCIDevice", {{"SystemName", "nobody"}, {"DeviceID", sas + "_PCIController"}}, 6},
        {"no suffix", "QVK_PCIDevice", {{"DeviceID", sas}}, 6},
        {"text after the suffix", "QVK_PCIDevice", {{"DeviceID", sas + "_PCIController0"}}, 6},
        {"unknown address", "QVK_PCIDevice", {{"DeviceID", "nobody_PCIController"}}, 6},
        {"no DeviceID", "QVK_PCIDevice", {{"SystemName", sas}}, 6},
    });
}

TEST_F(PortProvidersTest, DirectAttachClassesFollowTheControllersFamilyAndHostInterface) {
    // Units: the drives an initiator-target controller may hold, the logical drives of the others.
    EXPECT_EQ(controllerValue(IT_ID, cattr::MAX_PDS), prop(one("QVK_SCSIProtocolController", {sasOf(IT_ID)}), "MaxUnitsControlled"));
    EXPECT_EQ(controllerValue(IR_ID, cattr::MAX_LDS), prop(one("QVK_SCSIProtocolController", {sasOf(IR_ID)}), "MaxUnitsControlled"));
    // The integrated-RAID stand-in reports no host interface: the type is sent empty, which the
    // CMPI binding leaves out.
    EXPECT_EQ("<absent>", prop(one("QVK_DAPort", {sasOf(IR_ID)}), "PortType"));

    std::string const sas = sasOf(0);
    struct Case {
        const char* name;
        long long pciX;
        long long pciE;
        const char* portType;
    } const cases[] = {{"PCI Express", 0, 1, "82"}, {"PCI-X", 1, 0, "83"}, {"both", 1, 1, "83"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags are written for each row, or the value of the row before would stay in force.
        // PCI-X takes precedence: the port type is 82 with PCI Express alone and 83 as soon as
        // PCI-X is set, also when both are.
        setControllerAttributes(0, {{cattr::HOST_INTERFACE_PCIX, c.pciX}, {cattr::HOST_INTERFACE_PCIE, c.pciE}});
        std::string const port = one("QVK_DAPort", {sas});
        EXPECT_EQ(c.portType, prop(port, "PortType"));
        EXPECT_EQ("{2}", prop(port, "OperationalStatus"));
        EXPECT_EQ("2", prop(port, "UsageRestriction"));
    }

    // Each class needs one key to find its controller: the DeviceID for the port, the SystemName
    // for the other two. That key is enough by itself. Further keys are not needed, but if sent
    // they must equal the instance's own, so a wrong one turns the answer from 0 to 6.
    expectStatuses({
        {"port: by DeviceID alone", "QVK_DAPort", {{"DeviceID", sas}}, 0},
        {"port: another SystemName", "QVK_DAPort", {{"SystemName", "nobody"}, {"DeviceID", sas}}, 6},
        {"port: no DeviceID", "QVK_DAPort", {{"SystemName", sas}}, 6},
        {"controller: by SystemName alone", "QVK_SCSIProtocolController", {{"SystemName", sas}}, 0},
        {"controller: another DeviceID", "QVK_SCSIProtocolController", {{"SystemName", sas}, {"DeviceID", "x"}}, 6},
        {"controller: letter case", "QVK_SCSIProtocolController", {{"SystemName", "500605b000000000"}}, 6},
        {"controller: no SystemName", "QVK_SCSIProtocolController", {{"DeviceID", "Host SCSI Controller"}}, 6},
        {"endpoint: by SystemName alone", "QVK_SCSIProtocolEndpoint", {{"SystemName", sas}}, 0},
        {"endpoint: another Name", "QVK_SCSIProtocolEndpoint", {{"SystemName", sas}, {"Name", "x"}}, 6},
        {"endpoint: no SystemName", "QVK_SCSIProtocolEndpoint", {{"Name", sas + "_Host Endpoint"}}, 6},
    });
}

TEST_F(PortProvidersTest, SasConnectorsAreNamedByControllerAndIndex) {
    std::string const sas = sasOf(0);
    struct Case {
        const char* name;
        // Location 2 reads Internal and 3 reads External. The neighbours 1 and 4 and the value 0
        // are tried as well, to show that everything outside those two falls to Unknown here.
        long long location;
        const char* text;
    } const locations[] = {{"internal", 2, "Internal"}, {"external", 3, "External"}, {"0", 0, "Unknown"},
                           {"1", 1, "Unknown"}, {"4", 4, "Unknown"}};
    for (Case const& c : locations) {
        SCOPED_TRACE(c.name);
        // Only connector 1 of controller 0 is changed, and it is found again by a Tag made of the
        // controller's address, an underscore and the index. The location has no part in the Tag,
        // so the same key serves for each row.
        setConnectorAttributes(0, 1, {{vxk::dtype::Connector::KEY_LOCATION, c.location}});
        std::string const connector = one("QVK_SASConnector", {"Tag=\"" + sas + "_1\""});
        EXPECT_EQ(c.text, prop(connector, "OtherIdentifyingInfo"));
        EXPECT_EQ(sas, prop(connector, "SystemName"));
        EXPECT_EQ("1", prop(connector, "ConnectorIndex"));
    }
    // The same index on another controller is another connector.
    EXPECT_NE(prop(one("QVK_SASConnector", {"Tag=\"" + sas + "_0\""}), "SystemName"),
              prop(one("QVK_SASConnector", {"Tag=\"" + sasOf(1) + "_0\""}), "SystemName"));
    // The look-up takes the controller and the index from the Tag, and the connector found must
    // then carry that very Tag. For the text ending in _x the index reads as 0 and connector 0 is
    // found, but its Tag ends in _0, so the answer is 6.
    struct KeyCase {
        const char* name;
        std::string tag;
        int rc;
        const char* index;
    } const keys[] = {{"index 1", sas + "_1", 0, "1"},
                      {"no digits: read as 0, not the connector's own Tag", sas + "_x", 6, nullptr},
                      {"no such index", sas + "_7", 6, nullptr},
                      {"no such controller", "nobody_1", 6, nullptr}};
    for (KeyCase const& c : keys) {
        SCOPED_TRACE(c.name);
        cimhost::Answer const a = get("QVK_SASConnector", {{"Tag", c.tag}, {"CreationClassName", "QVK_SASConnector"}});
        ASSERT_EQ(c.rc, a.rc) << a.message;
        if (c.rc == 0) {
            EXPECT_EQ(c.index, prop(a.items.at(0), "ConnectorIndex"));
        }
    }
    // Without the Tag the look-up reads, a path names no connector.
    EXPECT_EQ(6, get("QVK_SASConnector", {{"CreationClassName", "QVK_SASConnector"}}).rc);
}

// A Controller object or a drive that lacks an attribute a class reads is left out of that class's
// enumerations with an ERROR trace; the others are still listed.
TEST_F(PortProvidersTest, AnObjectThatCannotBeDescribedIsLeftOutOfTheEnumeration) {
    std::string const sas1 = sasOf(1);
    // The losses follow from the two edits: controller 1 has 8 ports, so 26 becomes 18, and its
    // one drive without a path list takes 20 target SAS ports to 19. The target endpoints stay at
    // 20, as they are described without the path list.
    struct Row {
        const char* className;
        std::size_t before;
        std::size_t after;
    } const rows[] = {{"QVK_SASSATAPort", 26, 18},
                      {"QVK_InitiatorProtocolEndpoint", 26, 18},
                      {"QVK_ATAProtocolEndpoint", 26, 18},
                      {"QVK_ConnectivityCollection", 26, 18},
                      {"QVK_TargetSASPort", 20, 19},
                      {"QVK_TargetSASProtocolEndpoint", 20, 20}};
    for (Row const& row : rows)
        ASSERT_EQ(row.before, all(row.className).size()) << row.className;

    // Controller 1 loses attribute 87, its drive 0 its path list (as a faulty discovery could
    // leave them): stored again without them.
    auto restore = [](auto* stored, int lost) {
        using T = std::remove_pointer_t<decltype(stored)>;
        // The copy is taken while the stored object is still in place, because the deletion event
        // comes next. The type is deduced from the pointer, so the same steps serve the controller
        // and the drive; the object that announces the deletion needs just the id and the
        // top-level system.
        T* copy = cimtest::copyOf(stored);
        cimtest::inTransaction([&](fwk::dvapi::TransactionId id) {
            fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(id, new T(stored->getOID(), stored->getTopLevelSystem()));
        });
        // The attribute is taken off the copy before the creation event delivers it, so the store
        // goes from no object to one that already lacks it. The two events travel in separate
        // transactions, deletion first.
        copy->addAttribute(lost, nullptr);
        cimtest::inTransaction([&](fwk::dvapi::TransactionId id) { fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, copy); });
    };
    vxk::dtype::Controller* controller = nullptr;
    for (auto* c : cimtest::objectsOf<vxk::dtype::Controller>())
        if (c->getValueAttributeStr(cattr::SAS_ADDRESS) == sas1)
            controller = c;
    // The helper dereferences the pointer it is given, so a controller that was not found must end
    // the test here.
    ASSERT_NE(nullptr, controller);
    restore(controller, cattr::MORE_THAN_8_PHYS);
    vxk::dtype::PhysicalDrive* drive = nullptr;
    // A device id is unique only within a controller, so the drive is matched on the SAS address
    // of its controller too. That address is reached from the drive's top-level system by way of
    // the controller id.
    for (auto* d : cimtest::objectsOf<vxk::dtype::PhysicalDrive>())
        if (d->getValueAttributeInt(pdattr::REF_DEVICE_ID) == 0 &&
            vxk::dtype::InternalController::getControllerSasAddress(
                dynamic_cast<vxk::dtype::InternalController*>(d->getTopLevelSystem())->getControllerId()) == sas1)
            drive = d;
    ASSERT_NE(nullptr, drive);
    restore(drive, pdattr::PATH_SAS_ADDR);

    // The number of lines already logged is kept, so that the search at the end covers just what
    // the enumerations below have written. It has to be taken before the trace level is raised and
    // the first request is made.
    std::size_t const logged = envtest::logLines().size();
    // The skipped objects are looked for as ERROR lines in the log, so that level must be on while
    // the enumerations run. It is switched off again after the loop, before the log is read.
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    for (Row const& row : rows) {
        SCOPED_TRACE(row.className);
        std::vector<std::string> const items = all(row.className);
        EXPECT_EQ(row.after, items.size());
        if (row.after != row.before) {
            // An empty text means that no listed instance contains the given part. For a target
            // class the part is the Tag of the drive that lost its path list, for the others the
            // address of the controller. The row whose count stays the same has nothing missing
            // and is passed over.
            EXPECT_EQ("", itemWith(items, contains(row.className, "Target") ? sas1 + "_65535_0" : sas1));
        }
        // Listing the names must leave out the same objects as listing the instances, or a client
        // would be given a name whose instance is not in the other list.
        EXPECT_EQ(row.after, names(row.className).items.size());
    }
    env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
    std::vector<std::string> const lines = envtest::logLines();
    // The search starts at the first line written after the count was taken. One line holding both
    // words is enough, whichever class wrote it.
    EXPECT_TRUE(std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(logged), lines.end(), [](const std::string& l) {
        return contains(l, "ERROR") && contains(l, "skipping object");
    }));
    // Asked by name, the controller still fails as a whole.
    EXPECT_EQ(1, get("QVK_SASSATAPort", {{"SystemName", sas1}, {"DeviceID", "0x0x"}}).rc);
}

} // namespace
} // namespace porttest
