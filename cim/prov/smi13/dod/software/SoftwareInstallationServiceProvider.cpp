#include "cim/prov/smi13/dod/software/SoftwareInstallationServiceProvider.h"

#include "cardlib/records/VkStatus.h"
#include "cim/adap/CimText.h"
#include "cim/prov/InstanceProvider.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace cim::prov::smi13::dod::software {

namespace kit = cim::prov::kit;
namespace base = cim::prov::smi13::dod::base;
using cim::adap::CimValue;
using __QVK_VELTOLIB__::VK_ERR_INVALID_CMD;
using __QVK_VELTOLIB__::VK_ERR_UNKNOWN_IMAGE;

namespace {

// How an image file is opened, once it was looked at (lookAtImage): by the path its links resolved
// to, without following a link that stands there now (O_NOFOLLOW), non-blocking and never as a
// controlling terminal, so that whatever replaced the file since the look cannot hold the request
// or act on the open (it is refused after the open as another file), and not inherited by programs
// we start. Windows has neither links to resolve, FIFOs nor exec; there the image is read in binary
// mode, byte for byte.
#ifdef _WIN32
constexpr int INSTALL_IMAGE_OPEN_FLAGS = O_RDONLY | O_BINARY;
#else
constexpr int INSTALL_IMAGE_OPEN_FLAGS = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
#endif

constexpr char INSTALL_PROVIDER[] = "SoftwareInstallationServiceProvider";
constexpr char INSTALL_OPTIONS[] = "InstallOptions";
constexpr char INSTALL_OPTIONS_VALUES[] = "InstallOptionsValues";
constexpr char OPTION_INSTALL[] = "4";
constexpr char OPTION_INSTALL_NORESET[] = "32770";
// The step whose traces tell why an image file was not read (its look and its open included).
constexpr char READ_IMAGE_STEP[] = "SoftwareInstallationServiceProvider::readFromURI";

const kit::KeyCodec INSTALL_KEY{"SystemName", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// The rows are built during static initialisation: literals only, no texts of DodConstant.h.
// clang-format off
const kit::PropertyRow<InstallationService> INSTALL_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, [](const InstallationService& s) -> kit::Value { return s.systemClass; }},
    {"SystemName", cim::adap::STRING, [](const InstallationService& s) -> kit::Value { return s.sas; }},
    {"CreationClassName", cim::adap::STRING, [](const InstallationService&) -> kit::Value { return kit::creationClassName("SoftwareInstallationService"); }},
    {"Name", cim::adap::STRING, kit::constant("Software Installation Service")},
};
// clang-format on
const kit::ClassRows<InstallationService> INSTALL_ROWS{
    INSTALL_PROVIDER, "SoftwareInstallationService", INSTALL_KEY, kit::rows(INSTALL_KEYS),
    kit::Rows<kit::PropertyRow<InstallationService>>{nullptr, 0}};

const kit::MethodFrameRows INSTALL_FRAME{"SoftwareInstallationServiceProvider::executeMethod",
                                         "Mallformed object path ",
                                         "4",
                                         "1",
                                         base::SERVICE_CAUSE_FAILURE,
                                         nullptr,
                                         true};
// The options and the image are read as texts, whatever their type, in the order of the rows. A
// missing URI, Image or InstallOptionsValues answers "5"; a parameter given but not of the shape it
// is read in (NULL included: it holds no value to read) fails its read and answers "4".
// InstallOptionsValues must be given, but only the file form with the no-reset option reads it
// (as an array): whatever it holds otherwise, the image is flashed as the other parameters say.
// Target is one reference: an array of them, even an empty one, or a NULL one is refused, never
// taken for no Target (which updates the service's own controller).
// clang-format off
const kit::ParameterRow URI_ARGUMENTS[] = {
    {"URI",                  kit::ANY_TYPE,  kit::Shape::ONE,   kit::Presence::REQUIRED},
    {"InstallOptions",       kit::ANY_TYPE,  kit::Shape::ARRAY, kit::Presence::OPTIONAL},
    {"InstallOptionsValues", kit::ANY_TYPE,  kit::Shape::EITHER, kit::Presence::NAMED},
    {"Target",               cim::adap::REF, kit::Shape::ONE,   kit::Presence::OPTIONAL},
};
const kit::ParameterRow BYTE_STREAM_ARGUMENTS[] = {
    {"InstallOptions",       kit::ANY_TYPE,  kit::Shape::ARRAY, kit::Presence::OPTIONAL},
    {"InstallOptionsValues", kit::ANY_TYPE,  kit::Shape::EITHER, kit::Presence::NAMED},
    {"Target",               cim::adap::REF, kit::Shape::ONE,   kit::Presence::OPTIONAL},
    {"Image",                kit::ANY_TYPE,  kit::Shape::ARRAY, kit::Presence::REQUIRED},
};
// clang-format on
using InstallRow = kit::MethodRow<SoftwareInstallationServiceProvider, InstallTarget>;
const InstallRow INSTALL_METHODS[] = {
    {"installfromuri", "SoftwareInstallationServiceProvider::installFromURI", kit::PASS_ON,
     &SoftwareInstallationServiceProvider::installFromURI, kit::arguments(URI_ARGUMENTS, kit::answering("5", "4"))},
    {"installfrombytestream", "SoftwareInstallationServiceProvider::installFromByteStream", kit::PASS_ON,
     &SoftwareInstallationServiceProvider::installFromByteStream,
     kit::arguments(BYTE_STREAM_ARGUMENTS, kit::answering("5", "4"))},
};
const kit::MethodFrame<SoftwareInstallationServiceProvider, InstallTarget> INSTALL_METHOD_RUNNER{
    INSTALL_FRAME, kit::rows(INSTALL_METHODS)};

// The flash statuses that have an answer of their own; any other failure answers "2".
struct FlashStatusRow {
    std::uint32_t first;
    std::uint32_t last;
    const char* answer;
};
const FlashStatusRow FLASH_STATUS_ROWS[] = {
    {VK_ERR_UNKNOWN_IMAGE, VK_ERR_UNKNOWN_IMAGE, "4097"},  // the controller object found no image type
    {0x810F, 0x8110, "4097"},
    {0x8010, 0x8014, "4106"},
    {0x8109, 0x8109, "4106"},
    {0x810B, 0x810E, "4106"},
    {0x810A, 0x810A, "4099"},
};

// The value of in-parameter `name`, null when the call has none.
const CimValue* installArgument(const cim::adap::CimPropertyMap& inArgs, const char* name) {
    auto const found = inArgs.find(name);
    return found == inArgs.end() ? nullptr : &found->second;
}

// Checks the InstallOptions of a call against `accepted`; sets `noReset` when "32770" is among
// them. False (after the trace) for another element; options that are no array (one value, NULL)
// fail their read (code 1).
bool installOptionsAccepted(const kit::MethodCall<InstallTarget>& call, bool acceptsNoReset, bool& noReset) {
    const CimValue* options = installArgument(call.inArgs, INSTALL_OPTIONS);
    if (options == nullptr)
        return true;
    for (std::string const& option : options->valueCollection()) {
        if (option == OPTION_INSTALL)
            continue;
        if (acceptsNoReset && option == OPTION_INSTALL_NORESET) {
            noReset = true;
            continue;
        }
        env::Trace::traceDebugFormat("%s: Invalid InstallOption: %s, ", call.name, option.c_str());
        return false;
    }
    return true;
}

// Closes a file descriptor on every path.
class InstallFile {
public:
    explicit InstallFile(int fd) : fd(fd) {}
    ~InstallFile() {
        if (fd >= 0)
            ::close(fd);
    }
    InstallFile(const InstallFile&) = delete;
    InstallFile& operator=(const InstallFile&) = delete;
    const int fd;
};

} // namespace

SoftwareInstallationServiceProvider::SoftwareInstallationServiceProvider(cim::prov::ProviderFacade* dispatcher)
    : MethodService(INSTALL_METHOD_RUNNER, dispatcher, INSTALL_ROWS) {}

SoftwareInstallationServiceProvider::~SoftwareInstallationServiceProvider() = default;

InstallationService SoftwareInstallationServiceProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    env::FunctionLogger fl(kit::stepName(INSTALL_PROVIDER, "populateKeyAttributes"));
    vxk::dtype::Controller* controller = base::asController(object, fl.name(), "Controller Object is NULL");
    vxk::dtype::InternalController* root =
        base::controllerObjectOf(controller, fl.name(), "InternalController Object is NULL");
    InstallationService s;
    std::string const word = root->isQVController()              ? "QuorvanHBA"
                             : controller->isITControllerType() ? "InitiatorTargetController"
                                                                : "IntegratedRAIDController";
    s.systemClass = env::VENDOR_STRING + "_" + word;
    s.sas = base::attrText(controller, base::ctrlattr::SAS_ADDRESS);
    return s;
}

InstallTarget SoftwareInstallationServiceProvider::target(fwk::dtype::RepositoryObject* object, kit::Request&) {
    char const* const step = INSTALL_FRAME.step;
    vxk::dtype::Controller* controller = base::asController(object, step, "dynamic cast on Controller object is failed");
    InstallTarget t;
    t.root = base::controllerObjectOf(controller, step, "topLevelSystem is NULL");
    t.sas = base::attrText(controller, base::ctrlattr::SAS_ADDRESS);
    return t;
}

CimValue SoftwareInstallationServiceProvider::installFromURI(kit::MethodCall<InstallTarget>& call) {
    const CimValue* uriValue = installArgument(call.inArgs, "URI");
    std::string const uri = uriValue == nullptr ? std::string() : uriValue->getValue();
    if (uri.empty()) {
        env::Trace::traceDebugFormat("%s: inputparameter URI is null.", call.name);
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    }
    env::Trace::traceDebugFormat("%s: URI: %s, ", call.name, uri.c_str());
    bool flag = false;
    bool noReset = false;
    if (!installOptionsAccepted(call, true, noReset))
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    const CimValue* values = installArgument(call.inArgs, INSTALL_OPTIONS_VALUES);
    if (values == nullptr) {
        env::Trace::traceDebugFormat("%s: parameter InstallOptionsValues is missing.", call.name);
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    }
    if (noReset) {
        for (std::string const& value : values->valueCollection()) {
            if (value != "0" && value != "1") {
                env::Trace::traceDebugFormat("%s: Invalid value for InstallOptionsValues.", call.name);
                return kit::returnCode(RETURN_INVALID_PARAMETER);
            }
            flag = value == "1";
        }
    }
    std::optional<std::string> const targetWord =
        targetClass(call, {"qvk_quorvanhba", "qvk_integratedraidcontroller", "qvk_initiatortargetcontroller"});
    if (!targetWord)
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    std::vector<std::uint8_t> image;
    if (!readFromURI(uri, image)) {
        env::Trace::traceDebugFormat("%s: readFromURI failed", call.name);
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    }
    return kit::returnCode(install(call, image, flag, *targetWord != "qvk_quorvanhba"));
}

CimValue SoftwareInstallationServiceProvider::installFromByteStream(kit::MethodCall<InstallTarget>& call) {
    bool noReset = false;
    if (!installOptionsAccepted(call, false, noReset))
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    if (installArgument(call.inArgs, INSTALL_OPTIONS_VALUES) == nullptr) {
        env::Trace::traceDebugFormat("%s: parameter InstallOptionsValues is missing.", call.name);
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    }
    std::optional<std::string> const targetWord = targetClass(call, {"qvk_quorvanhba", "qvk_integratedraidcontroller"});
    if (!targetWord)
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    const CimValue* imageValue = installArgument(call.inArgs, "Image");
    std::vector<std::uint8_t> image;
    if (imageValue != nullptr && !bytesOf(imageValue->valueCollection(), image, call.name))
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    if (image.empty()) {
        env::Trace::traceDebugFormat("%s: inputparameter Image is null.", call.name);
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    }
    return kit::returnCode(install(call, image, false, *targetWord != "qvk_quorvanhba"));
}

std::optional<std::string> SoftwareInstallationServiceProvider::targetClass(kit::MethodCall<InstallTarget>& call,
                                                                            const std::vector<std::string>& accepted) {
    const CimValue* value = installArgument(call.inArgs, "Target");
    if (value == nullptr)
        return std::string();
    cim::adap::CimObjectPath const path(value->getValue());
    if (path.isEmpty())
        return std::string();
    env::Trace::traceDebugFormat("%s: Target: %s, ", call.name, path.toStr(false).c_str());
    std::string const cls = cim::adap::toLowerAscii(path.getClassName());
    bool known = false;
    for (std::string const& word : accepted)
        known = known || cls == word;
    if (!known) {
        env::Trace::traceErrorFormat("%s -   Invalid input parameter \" Target\".", call.name);
        return std::nullopt;
    }
    auto* provider =
        dynamic_cast<cim::prov::InstanceProvider*>(getDispatcher()->getProvider(cim::adap::CimObjectPath(cls)));
    QVK_VERIFY(provider != nullptr, call.name, "dynamic_cast on InstanceProvider failed");
    fwk::rep::RepositoryReadLock hold;
    // The controllers of the Target's Name: its other keys, namespace and host are not examined,
    // as the check of its controller against the service's below proves what it names.
    cim::prov::MappedObjects const list = provider->foundObjectsOf(path);
    if (list.empty()) {
        env::Trace::traceErrorFormat("%s -   Invalid input parameter \" Target\", specified Object not found.",
                                     call.name);
        return std::nullopt;
    }
    auto* controller = dynamic_cast<vxk::dtype::Controller*>(list.front());
    QVK_VERIFY(controller != nullptr, call.name, "dynamic_cast on Controller failed");
    if (static_cast<fwk::dtype::TopLevelSystem*>(call.target.root) != controller->getTopLevelSystem()) {
        env::Trace::traceErrorFormat("%s -   Invalid input parameter \" Target\", TopLevelSystem not matching.",
                                     call.name);
        return std::nullopt;
    }
    return cls;
}

std::string SoftwareInstallationServiceProvider::install(kit::MethodCall<InstallTarget>& call,
                                                         std::vector<std::uint8_t>& image, bool flag, bool reset) {
    // Two flashes of one controller would cut each other's image: the card has one flash session.
    if (!beginInstall(call.target.sas)) {
        env::Trace::traceDebugFormat("%s: an image is being installed on %s already", call.name,
                                     call.target.sas.c_str());
        return RETURN_IN_USE;
    }
    struct Ending {
        SoftwareInstallationServiceProvider& provider;
        const std::string& sas;
        ~Ending() { provider.endInstall(sas); }
    } const ending{*this, call.target.sas};
    // Bounded by MAX_IMAGE_SIZE, so the size fits the flash command's 32 bits.
    auto const size = static_cast<std::uint32_t>(image.size());
    env::Trace::traceDebugFormat("%s: imageSize: %u", call.name, size);
    std::uint8_t* bytes = image.data();
    std::uint32_t const status = call.target.root->flashControllerImage(size, bytes, flag);
    std::vector<std::uint8_t>().swap(image);
    env::Trace::traceDebugFormat("%s  - flashControllerImage on topLevelSystem returned: %u", call.name, status);
    if (status != 0)
        return flashFailureAnswer(status);
    if (!reset)
        return JOB_COMPLETED_WITH_NO_ERROR;
    std::uint32_t const resetStatus = call.target.root->ResetController();
    // The card library does not carry a reset command: its controllers have none.
    if (resetStatus == VK_ERR_INVALID_CMD) {
        // The image is written; the controller takes it at its next start.
        env::Trace::traceDebugFormat("%s: the controller has no reset command; the new image waits for its restart",
                                     call.name);
        return JOB_COMPLETED_WITH_NO_ERROR;
    }
    if (resetStatus != 0) {
        env::Trace::traceDebugFormat("%s: ResetController returned: %u", call.name, resetStatus);
        return RETURN_UNKNOWN;
    }
    return JOB_COMPLETED_WITH_NO_ERROR;
}

bool SoftwareInstallationServiceProvider::beginInstall(const std::string& sas) {
    env::Lock lock(&m_InstallsMutex);
    return m_Installs.insert(sas).second;
}

void SoftwareInstallationServiceProvider::endInstall(const std::string& sas) {
    env::Lock lock(&m_InstallsMutex);
    m_Installs.erase(sas);
}

std::string SoftwareInstallationServiceProvider::flashFailureAnswer(std::uint32_t status) {
    for (FlashStatusRow const& row : FLASH_STATUS_ROWS)
        if (status >= row.first && status <= row.last)
            return row.answer;
    return RETURN_UNKNOWN;
}

bool SoftwareInstallationServiceProvider::lookAtImage(const std::string& uri, LookedAtImage& looked) {
    struct stat info {};
#ifdef _WIN32
    if (uri.empty() || ::stat(uri.c_str(), &info) != 0) {
        env::Trace::traceDebugFormat("%s: can not open file %s:", READ_IMAGE_STEP, uri.c_str());
        return false;
    }
    looked.path = uri;
#else
    // Every link of the path resolved once: what is looked at here is what is opened.
    char* const resolved = uri.empty() ? nullptr : ::realpath(uri.c_str(), nullptr);
    if (resolved == nullptr) {
        env::Trace::traceDebugFormat("%s: can not open file %s:", READ_IMAGE_STEP, uri.c_str());
        return false;
    }
    looked.path = resolved;
    std::free(resolved);
    if (::lstat(looked.path.c_str(), &info) != 0) {
        env::Trace::traceDebugFormat("%s: can not open file %s:", READ_IMAGE_STEP, uri.c_str());
        return false;
    }
#endif
    if (!S_ISREG(info.st_mode)) {
        env::Trace::traceDebugFormat("%s: %s is not a regular file", READ_IMAGE_STEP, uri.c_str());
        return false;
    }
    looked.device = static_cast<std::uint64_t>(info.st_dev);
    looked.inode = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

int SoftwareInstallationServiceProvider::openLookedAtImage(const LookedAtImage& looked, std::uint64_t& size) {
    int const fd = ::open(looked.path.c_str(), INSTALL_IMAGE_OPEN_FLAGS);
    if (fd < 0) {
        env::Trace::traceDebugFormat("%s: can not open file %s:", READ_IMAGE_STEP, looked.path.c_str());
        return -1;
    }
    // Checked again on what was opened: still a regular file, and the one looked at.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_dev) != looked.device ||
        static_cast<std::uint64_t>(info.st_ino) != looked.inode) {
        env::Trace::traceDebugFormat("%s: %s changed since it was looked at: not a regular file or another one",
                                     READ_IMAGE_STEP, looked.path.c_str());
        ::close(fd);
        return -1;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return fd;
}

bool SoftwareInstallationServiceProvider::readFromURI(const std::string& uri, std::vector<std::uint8_t>& image) {
    env::FunctionLogger fl(READ_IMAGE_STEP);
    LookedAtImage looked;
    if (!lookAtImage(uri, looked))
        return false;
    std::uint64_t size = 0;
    InstallFile const file(openLookedAtImage(looked, size));
    if (file.fd < 0)
        return false;
    if (size == 0 || size > MAX_IMAGE_SIZE) {
        env::Trace::traceDebugFormat("%s: image size %llu of %s is outside 1 to %llu bytes", fl.name(),
                                     static_cast<unsigned long long>(size), uri.c_str(),
                                     static_cast<unsigned long long>(MAX_IMAGE_SIZE));
        return false;
    }
    image.assign(static_cast<std::size_t>(size), 0);
    std::size_t done = 0;
    while (done < image.size()) {
        ssize_t const got = ::read(file.fd, image.data() + done, image.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    if (done != image.size()) {
        env::Trace::traceDebugFormat("%s: read %llu of %llu bytes of %s", fl.name(),
                                     static_cast<unsigned long long>(done), static_cast<unsigned long long>(size),
                                     uri.c_str());
        image.clear();
        return false;
    }
    return true;
}

bool SoftwareInstallationServiceProvider::bytesOf(const std::vector<std::string>& elements,
                                                  std::vector<std::uint8_t>& image, const char* step) {
    if (elements.size() > MAX_IMAGE_SIZE) {
        env::Trace::traceDebugFormat("%s: Image of %llu elements is larger than %llu bytes", step,
                                     static_cast<unsigned long long>(elements.size()),
                                     static_cast<unsigned long long>(MAX_IMAGE_SIZE));
        return false;
    }
    image.clear();
    image.reserve(elements.size());
    for (std::string const& element : elements) {
        unsigned value = 0;
        bool valid = !element.empty() && element.size() <= 3;
        for (char const c : element) {
            if (c < '0' || c > '9') {
                valid = false;
                break;
            }
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (!valid || value > 255) {
            env::Trace::traceDebugFormat("%s: Image element %llu is not a byte (0 to 255)", step,
                                         static_cast<unsigned long long>(image.size()));
            image.clear();
            return false;
        }
        image.push_back(static_cast<std::uint8_t>(value));
    }
    return true;
}

} // namespace cim::prov::smi13::dod::software
