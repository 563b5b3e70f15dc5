// Base forms of the commands that the controller object's initialization abort and drive and
// enclosure identity operations send. A family facade that serves a command overrides its slot;
// elsewhere the command is refused with code 2.

#include "env/FunctionLogger.h"
#include "vxk/adap/FacadeSend.h"
#include "vxk/adap/VexKitFacade.h"

namespace vxk {
namespace adap {

#define QVK_REFUSED_COMMAND(op)                  \
    env::FunctionLogger fl("VexKitFacade::" op); \
    facade::notFound(fl.name(), __LINE__, __FILE__)

uint32_t VexKitFacade::stopInitialization(uint32_t, uint8_t) { QVK_REFUSED_COMMAND("stopInitialization"); }
uint32_t VexKitFacade::getSASFru(uint32_t, uint16_t, std::string&) { QVK_REFUSED_COMMAND("getSASFru"); }
uint32_t VexKitFacade::getBalmothString(uint32_t, uint16_t, std::string&, std::string&, std::string&) {
    QVK_REFUSED_COMMAND("getBalmothString");
}
uint32_t VexKitFacade::setBalmothStringOutAssetTagPage(uint32_t, uint16_t, std::string&, std::string&,
                                                       std::string&) {
    QVK_REFUSED_COMMAND("setBalmothStringOutAssetTagPage");
}

uint32_t VexKitFacade::getEnclElemInfo(uint32_t, uint8_t, uint8_t, uint8_t, _VK_ENCL_GET_ELEM_DATA_T&) {
    QVK_REFUSED_COMMAND("getEnclElemInfo");
}
uint32_t VexKitFacade::setEnclElemData(uint32_t, uint8_t, uint8_t, _VK_ENCL_SET_ELEM_DATA_T&) {
    QVK_REFUSED_COMMAND("setEnclElemData");
}

#undef QVK_REFUSED_COMMAND

}  // namespace adap
}  // namespace vxk
