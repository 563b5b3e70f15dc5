// The refusals of the controller service, the integrated controllers, the data encryption service,
// the importable storage service and the software installation service (MethodRefusals.h).
//
// On the card of the tables, controller 0 cannot spin drives down (every SetSpinDownTime answers
// "1" before its parameter is looked at), supports protection information and drive security, has
// no lock key and no drive locked by a foreign key. No installation row reads an image file: each
// is answered before the file is read ({sandbox}/firmware.rom does not exist, and a row that
// reaches the file is answered for a file that cannot be opened). The security keys sent are test
// texts; no row expects one of them in a trace.

#include "tests/cim/smi13/refusals/MethodRefusals.h"


#include <deque>
#include <string>

namespace refusaltest {

namespace {

// The refusals of a value read in a shape it has not.
constexpr char ONE_OF_ARRAY[] = "Attempt to get Collection value as single value";
// Two kinds of read, single and collection, each meet two wrong values, which gives four texts. An
// array without elements still counts as an array: "phyindex:uint32[]=" is expected to give
// ONE_OF_ARRAY, and only a NULL gives this text.
constexpr char ONE_OF_NULL[] = "Attempt to get single value on uninitialized CimValue or instance CimValue.";
constexpr char ARRAY_OF_ONE[] = "Attempt to get single value as collection value";
constexpr char ARRAY_OF_NULL[] = "Attempt to get collection value on uninitialized CimValue or instance CimValue.";

constexpr char HBA_SERVICE[] = "{C:root/qvk:QVK_QuorvanHBAService}";
constexpr char ENCRYPTION_SERVICE[] = "{C:root/qvk:QVK_DataEncryptionService}";
constexpr char IMPORT_SERVICE[] = "{C:root/qvk:QVK_ImportableStorageService}";
constexpr char IT_IMPORT_SERVICE[] = "{C:root/qvk:QVK_ImportableStorageService~QVK_InitiatorTargetController}";
constexpr char INSTALL_SERVICE[] = "{C:root/qvk:QVK_SoftwareInstallationService}";
constexpr char CONTROLLER_0[] = "{C:root/qvk:QVK_QuorvanHBA}";
constexpr char CONTROLLER_1[] = "{C:root/qvk:QVK_QuorvanHBA~500605B000010000}";

// `text`, kept for the program's run: the rows borrow the texts they are built from.
const char* kept(const std::string& text) {
    // A deque keeps its elements in place when push_back adds another, so pointers handed out
    // earlier stay good. In a vector, growth would move the strings, and a short text held inside
    // its string object would leave a dangling pointer. Nothing is ever removed, and calls from
    // several threads must not overlap, as only the creation of the static is guarded by the
    // language.
    static std::deque<std::string> texts;
    texts.push_back(text);
    return texts.back().c_str();
}

// A handler's catch of a value it could not read, and the frames' catches.
TraceDue caught(const char* refusal) {
    // The refusal is appended behind the second %s and does not replace it: caught(ONE_OF_ARRAY)
    // gives "%s: caught QelaException: %sAttempt to get Collection value as single value". The
    // joined string is a temporary that dies with this statement, hence kept.
    return TraceDue{"DEBUG", kept(std::string("%s: caught QelaException: %s") + refusal)};
}
// These two traces carry no text of the refusal. Rows that use them cannot tell an array from an
// empty array by the trace, nor which parameter failed; only their arguments say so.
const TraceDue CAUGHT_QELA_ALL{"ERROR", "Caught QELA Exception....."};
const TraceDue CAUGHT_UNEXPECTED{"DEBUG", "%s: caught unexpected exception"};

// Adds the rows of the controller service. Several rows write the method name in another case
// ("SETSPINDOWNTIME", "setlinkspeed") and expect the same answer, so they also pin that method
// names are matched without regard to case. Argument names are not, as the PI setter rows show.
void controllerServiceRows(std::vector<RefusalRow>& rows) {
    const TraceDue named{"DEBUG", "executeMethod - method name is %s"};
    // Takes the arguments and traces by value so that each call's lists can be moved into the row.
    // The lambda holds `rows` and `named` by reference and must not outlive this function.
    auto row = [&](const char* name, const char* method, std::vector<std::string> arguments, const char* answer,
                   std::vector<TraceDue> traces, const char* parameter, const char* fault) {
        // The trace of the method name comes before whatever the handler reports, so a row that
        // passes {} still expects this one trace.
        traces.insert(traces.begin(), named);
        rows.push_back({name, HBA_SERVICE, method, std::move(arguments), answer, std::move(traces), parameter, fault});
    };
    // The controller's spin-down support is looked at before the parameter.
    row("spindowntime: an array, no spin-down support", "SetSpinDownTime", {"spindowntime:uint32[]=30|60"}, "1", {},
        "spindowntime", "an array for one value");
    // Elements are separated by "|", and nothing behind "[]=" makes an array without elements,
    // which is a different value from the NULL of the next row.
    row("spindowntime: an empty array, no spin-down support", "SetSpinDownTime", {"spindowntime:uint32[]="}, "1", {},
        "spindowntime", "an empty array for one value");
    row("spindowntime: NULL, no spin-down support", "SetSpinDownTime", {"spindowntime:null="}, "1", {}, "spindowntime",
        "NULL");
    // The value has the right shape and only its size is at issue, so no fault is named. The
    // answer is still "1" because the check of the controller comes first.
    row("spindowntime: out of range, no spin-down support", "SETSPINDOWNTIME", {"spindowntime:uint32=5"}, "1", {},
        "spindowntime", nullptr);

    // A NULL PHY is PHY 0; a speed the controller line has not is refused before anything is sent.
    row("phyindex: an array", "SetLinkSpeed", {"phyindex:uint32[]=1|2", "linkspeed:uint32=2"}, "4",
        {caught(ONE_OF_ARRAY)}, "phyindex", "an array for one value");
    // The linkspeed sent along is 2, which by itself is answered "5" (see "2 is no speed").
    // Expecting "4" here therefore also pins that phyindex is read before the speed is judged.
    row("phyindex: an empty array", "SetLinkSpeed", {"phyindex:uint32[]=", "linkspeed:uint32=2"}, "4",
        {caught(ONE_OF_ARRAY)}, "phyindex", "an empty array for one value");
    // The "5" comes from linkspeed 2, not from the NULL, which passes as PHY 0. The bad speed is
    // what stops the call; with a speed the line has, this row would get past the check that keeps
    // anything from being sent.
    row("phyindex: NULL reads PHY 0", "SetLinkSpeed", {"phyindex:null=", "linkspeed:uint32=2"}, "5", {}, "phyindex",
        "NULL");
    row("linkspeed: an array", "SetLinkSpeed", {"phyindex:uint32=1", "linkspeed:uint32[]=6|12"}, "4",
        {caught(ONE_OF_ARRAY)}, "linkspeed", "an array for one value");
    // phyindex is a good single value here, so the failed read can only be that of linkspeed.
    row("linkspeed: an empty array", "SetLinkSpeed", {"phyindex:uint32=1", "linkspeed:uint32[]="}, "4",
        {caught(ONE_OF_ARRAY)}, "linkspeed", "an empty array for one value");
    row("linkspeed: 2 is no speed", "setlinkspeed", {"phyindex:uint32=1", "linkspeed:uint32=2"}, "5", {}, "linkspeed",
        nullptr);
    // A signed type is sent for an unsigned parameter. It is refused as a speed that does not
    // exist ("5"), not as a value that cannot be read ("4").
    row("linkspeed: negative", "SetLinkSpeed", {"phyindex:uint32=1", "linkspeed:sint32=-1"}, "5", {}, "linkspeed",
        nullptr);

    // The two setters refuse in the same way and differ only in the parameter's name, which is
    // also part of their traces. One loop can thus build both sets of rows.
    struct PiSetter {
        const char* method;
        const char* parameter;
    };
    // Both members point to string literals, so they can go into the rows as they are. The names
    // and traces joined from `p` below are temporaries and have to pass through kept.
    for (PiSetter const& setter : {PiSetter{"setEnablePI", "enablePIState"},
                                   PiSetter{"setPreventPIImport", "preventPIImportState"}}) {
        auto text = kept;
        std::string const p = setter.parameter;
        // Subtracting 'a' and adding 'A' works only for a first letter from a to z:
        // "enablePIState" becomes "EnablePIState". A setter added to the list must have a
        // parameter that starts with such a letter.
        std::string const capitalised = std::string(1, static_cast<char>(p[0] - 'a' + 'A')) + p.substr(1);
        const TraceDue notFound{"DEBUG", text("%s: Parameter " + p + " not found")};
        row(text(p + ": missing"), setter.method, {}, "5", {notFound}, setter.parameter, "missing");
        row(text(p + ": another case is another name"), setter.method, {capitalised + ":uint32=1"}, "5", {notFound},
            setter.parameter, nullptr);
        // A NULL has its own check ahead of the read, so it is answered "5" with its own trace.
        // Without that check the single-value read would give "4" and ONE_OF_NULL, as it does for
        // URI.
        row(text(p + ": NULL"), setter.method, {p + ":null="}, "5", {{"DEBUG", text("%s: Parameter " + p + " is Null")}},
            setter.parameter, "NULL");
        row(text(p + ": an array"), setter.method, {p + ":uint32[]=0|1"}, "4", {caught(ONE_OF_ARRAY)}, setter.parameter,
            "an array for one value");
        row(text(p + ": an empty array"), setter.method, {p + ":uint32[]="}, "4", {caught(ONE_OF_ARRAY)},
            setter.parameter, "an empty array for one value");
        const TraceDue wrong{"DEBUG", text("%s: Parameter " + p + " is Wrong")};
        // 2 can be read as a single number and is then refused for what it is, hence "5"; the
        // arrays above fail in the read itself, hence "4". A negative number takes the same way as
        // 2.
        row(text(p + ": 2"), setter.method, {p + ":uint32=2"}, "5", {wrong}, setter.parameter, nullptr);
        row(text(p + ": negative"), setter.method, {p + ":sint32=-1"}, "5", {wrong}, setter.parameter, nullptr);
    }
    // The getters read no argument: what a client sends is not looked at.
    row("getEnablePI: an argument it does not read", "getEnablePI", {"enablePI:uint32[]=1|2"}, "0", {}, nullptr,
        nullptr);
    // Neither the NULL here nor the array above changes the answer "0". No parameter is named
    // because none is refused.
    row("getPreventPIImport: an argument it does not read", "GetPreventPIImport", {"preventPIImport:null="}, "0", {},
        nullptr, nullptr);
}

// These rows end after the traces, so parameter and fault keep their defaults. Their traces hold
// the method's name written out, where the traces of other groups keep a %s.
void integratedControllerRows(std::vector<RefusalRow>& rows) {
    // formatdd reads no argument (and any call of it formats the flash card): only a method the
    // classes have not is answered here.
    rows.push_back({"a method the integrated-RAID class has not", "{C:root/qvk:QVK_IntegratedRAIDController}",
                    "FormatFlash", {"Force:boolean=true"}, "1",
                    {{"ERROR", "IntegratedRAIDControllerProvider::executeMethod - Unsupported method - FormatFlash"}}});
    // "formatd" is the real method's name without its last letter. The row pins that the whole
    // name must match: if a beginning were enough, this call would format the flash card.
    rows.push_back({"a method the initiator-target class has not", "{C:root/qvk:QVK_InitiatorTargetController}",
                    "formatd", {}, "1",
                    {{"ERROR", "InitiatorTargetControllerProvider::executeMethod - Unsupported method - formatd"}}});
}

// Adds the rows of the encryption service. Each Initialize row has a key that is missing or NULL,
// or one argument of the wrong shape, and that is what ends the call; a new row needs such a flaw
// too, or it is no longer a refusal.
void encryptionRows(std::vector<RefusalRow>& rows) {
    const TraceDue entered{"DEBUG", " entered into initialize method of %s"};
    auto row = [&](const char* name, std::vector<std::string> arguments, const char* answer, std::vector<TraceDue> traces,
                   const char* parameter, const char* fault) {
        // Only Initialize writes this trace. The Disable row at the end is therefore pushed
        // directly and not through this lambda.
        traces.insert(traces.begin(), entered);
        rows.push_back({name, ENCRYPTION_SERVICE, "Initialize", std::move(arguments), answer, std::move(traces), parameter,
                        fault});
    };
    row("NewSecurityKey: missing", {"PassPhrase=Phrase-1"}, "8",
        {{"DEBUG", "%s - Execute Method failed invalid parameters"}}, "NewSecurityKey", "missing");
    // A missing and a NULL key share the answer "8" and differ only in the trace, so the trace is
    // what proves which of the two checks was hit.
    row("NewSecurityKey: NULL", {"NewSecurityKey:null="}, "8",
        {{"DEBUG", "%s - Execute Method failed newsecurity key not available"}}, "NewSecurityKey", "NULL");
    row("NewSecurityKey: an array", {"NewSecurityKey:string[]=Key-1|Key-2"}, "4", {CAUGHT_QELA_ALL}, "NewSecurityKey",
        "an array for one value");
    row("NewSecurityKey: an empty array", {"NewSecurityKey:string[]="}, "4", {CAUGHT_QELA_ALL}, "NewSecurityKey",
        "an empty array for one value");
    // NewSecurityKey is sent as a good single text from here on. Without it the call would end
    // with "8" before the parameter under test could matter.
    row("CurrentSecurityKey: an array", {"NewSecurityKey=Key-1", "CurrentSecurityKey:string[]=Old-1|Old-2"}, "4",
        {CAUGHT_QELA_ALL}, "CurrentSecurityKey", "an array for one value");
    row("SecurityKeyId: an empty array", {"NewSecurityKey=Key-1", "SecurityKeyId:string[]="}, "4", {CAUGHT_QELA_ALL},
        "SecurityKeyId", "an empty array for one value");
    row("PassPhrase: an array", {"NewSecurityKey=Key-1", "PassPhrase:string[]=Phrase-1|Phrase-2"}, "4",
        {CAUGHT_QELA_ALL}, "PassPhrase", "an array for one value");
    // Disable reads no argument; without a lock key it never reaches the controller.
    rows.push_back({"Disable: an argument it does not read", ENCRYPTION_SERVICE, "disable", {"NewSecurityKey=Key-1"}, "4",
                    {{"DEBUG", "%s - encryption is not initialized on controller -%s-"}}});
}

// Adds the rows of the importable storage service. Both configuration methods refuse Config alike,
// so the loop gives each the same five rows. The last of them sends a Config that would be "5" on
// the other service and expects "1", which pins that the kind of controller is judged before the
// parameters.
void importRows(std::vector<RefusalRow>& rows) {
    for (const char* method : {"ImportConfiguration", "ClearConfiguration"}) {
        auto text = kept;
        // Every foreign configuration is taken: a Config with any value is refused.
        std::vector<TraceDue> const refused = {{"DEBUG", "%s: methodName: %s"}, {"ERROR", "%s: parameter Config%s"}};
        rows.push_back({text(std::string(method) + ", Config: one value"), IMPORT_SERVICE, method, {"Config=Array 1"}, "5",
                        refused, "Config", nullptr});
        rows.push_back({text(std::string(method) + ", Config: an array"), IMPORT_SERVICE, method,
                        {"Config:string[]=Array 1|Array 2"}, "5", refused, "Config", nullptr});
        // Config is refused for being there, not for its shape: one text, a list, an empty list
        // and a number all give "5" with the same traces, and none gives the "4" of a failed read.
        rows.push_back({text(std::string(method) + ", Config: an empty array"), IMPORT_SERVICE, method,
                        {"Config:string[]="}, "5", refused, "Config", nullptr});
        rows.push_back({text(std::string(method) + ", Config: a number"), IMPORT_SERVICE, method, {"Config:uint16=1"}, "5",
                        refused, "Config", nullptr});
        // The controller's kind is looked at first.
        rows.push_back({text(std::string(method) + ", Config given, initiator-target controller"), IT_IMPORT_SERVICE,
                        method, {"Config=Array 1"}, "1", {}, "Config", nullptr});
    }

    // The key is looked at before the controller; on this card no drive is locked by a foreign key.
    const TraceDue noForeignDrive{"DEBUG", "%s - no foreign physical drive found on controller -%s-"};
    // Unlike the helpers of the two services above, this one puts no common trace in front. A row
    // lists just what its own case is expected to write.
    auto key = [&](const char* name, std::vector<std::string> arguments, const char* answer, std::vector<TraceDue> traces,
                   const char* fault) {
        rows.push_back({name, IMPORT_SERVICE, "SetForeignSecurityKey", std::move(arguments), answer, std::move(traces),
                        "SecurityKey", fault});
    };
    key("SecurityKey: missing", {}, "5", {{"INFO", "Execute Method failed.....Invalid Parameters"}}, "missing");
    // Reaching the search for foreign drives means the key was accepted. The rows that end there
    // depend on the card: with a drive locked by a foreign key they would go further and need
    // another answer.
    key("SecurityKey: NULL is the empty key", {"SecurityKey:null="}, "5", {noForeignDrive}, "NULL");
    key("SecurityKey: the empty key", {"SecurityKey="}, "5", {noForeignDrive}, nullptr);
    key("SecurityKey: an array", {"SecurityKey:string[]=Foreign-1|Foreign-2"}, "4", {CAUGHT_UNEXPECTED},
        "an array for one value");
    key("SecurityKey: an empty array", {"SecurityKey:string[]="}, "4", {CAUGHT_UNEXPECTED},
        "an empty array for one value");
    // The limit is 32 characters: 33 F's are refused for the length, while the 32 F's of the next
    // row pass and end at the drive search. Both are answered "5", so only the trace tells the two
    // outcomes apart.
    key("SecurityKey: 33 characters", {"SecurityKey=" + std::string(33, 'F')}, "5",
        {{"DEBUG", "%s - Parameter securityKey is invalid."}}, nullptr);
    key("SecurityKey: 32 characters", {"SecurityKey=" + std::string(32, 'F')}, "5", {noForeignDrive}, nullptr);
    // The number is read as the four characters "4711", well within the limit, so its type is no
    // ground for a refusal.
    key("SecurityKey: a number is its text", {"SecurityKey:uint32=4711"}, "5", {noForeignDrive}, nullptr);
}

// Adds the rows of the two install methods. InstallFromURI looks at the URI first and opens the
// file last, after options, values and Target; InstallFromByteStream likewise leaves its Image to
// the end. A row must be good in whatever is checked before the parameter it tests.
void installRows(std::vector<RefusalRow>& rows) {
    // The file does not exist, so a call that passes the other checks ends with cannotOpen and
    // notRead. Those two traces are the sign that the argument under test was let through.
    std::string const image = "URI={sandbox}/firmware.rom";
    // InstallOptionsValues has to be present even when it has nothing to say. This empty array
    // meets that demand; a row without it would end at valuesMissing and never reach, for
    // instance, its Target.
    std::string const noValues = "InstallOptionsValues:uint16[]=";
    const TraceDue notRead{"DEBUG", "%s: readFromURI failed"};
    const TraceDue cannotOpen{"DEBUG", "%s: can not open file %s:"};
    const TraceDue invalidTarget{"ERROR", "%s -   Invalid input parameter \" Target\"."};
    const TraceDue invalidOption{"DEBUG", "%s: Invalid InstallOption: %s, "};
    const TraceDue valuesMissing{"DEBUG", "%s: parameter InstallOptionsValues is missing."};
    auto uri = [&](const char* name, std::vector<std::string> arguments, const char* answer, std::vector<TraceDue> traces,
                   const char* parameter, const char* fault) {
        rows.push_back({name, INSTALL_SERVICE, "InstallFromURI", std::move(arguments), answer, std::move(traces), parameter,
                        fault});
    };
    const TraceDue uriNull{"DEBUG", "%s: inputparameter URI is null."};
    uri("URI: missing", {noValues}, "5", {uriNull}, "URI", "missing");
    // Option 2 alone would give invalidOption. Expecting uriNull pins that the URI is checked
    // before the options.
    uri("URI: missing, before a bad option", {"InstallOptions:uint16[]=2", noValues}, "5", {uriNull}, "URI", "missing");
    uri("URI: an empty text", {"URI=", noValues}, "5", {uriNull}, "URI", nullptr);
    // A missing or empty URI is answered "5" by a check, but a URI that is present and NULL gets
    // as far as the read, which fails with "4".
    uri("URI: NULL", {"URI:null=", noValues}, "4", {caught(ONE_OF_NULL)}, "URI", "NULL");
    uri("URI: an array", {"URI:string[]={sandbox}/a.rom|{sandbox}/b.rom", noValues}, "4", {caught(ONE_OF_ARRAY)}, "URI",
        "an array for one value");
    uri("URI: an empty array", {"URI:string[]=", noValues}, "4", {caught(ONE_OF_ARRAY)}, "URI",
        "an empty array for one value");
    // The URI trace is written before the attempt to open the file. The later rows that reach the
    // file do not list it again.
    uri("URI: no such file", {image, noValues}, "5", {{"DEBUG", "%s: URI: %s, "}, cannotOpen, notRead}, "URI", nullptr);
    // InstallOptions is a list, so the shapes change sides: a lone 4 is refused here, although 4
    // inside an array is accepted.
    uri("InstallOptions: one value", {image, "InstallOptions:uint16=4", noValues}, "4", {caught(ARRAY_OF_ONE)},
        "InstallOptions", "one value for an array");
    uri("InstallOptions: NULL", {image, "InstallOptions:null=", noValues}, "4", {caught(ARRAY_OF_NULL)},
        "InstallOptions", "NULL");
    // The good 4 stands in front of the 2, so the row fails only if the elements after the first
    // are checked as well.
    uri("InstallOptions: 2", {image, "InstallOptions:uint16[]=4|2", noValues}, "5", {invalidOption}, "InstallOptions",
        nullptr);
    // An empty list of options is accepted, and the call then stops at the missing
    // InstallOptionsValues. The values are demanded even if no option could make use of them.
    uri("InstallOptions: none, and no InstallOptionsValues", {image, "InstallOptions:uint16[]="}, "5", {valuesMissing},
        "InstallOptionsValues", "missing");
    uri("InstallOptionsValues: missing", {image, "InstallOptions:uint16[]=4"}, "5", {valuesMissing},
        "InstallOptionsValues", "missing");
    // 32770 is what makes the method read InstallOptionsValues. The next three rows need it:
    // without it, the same NULL and the same single value are ignored and the call goes on to the
    // file.
    std::string const noReset = "InstallOptions:uint16[]=4|32770";
    uri("InstallOptionsValues: NULL with the no-reset option", {image, noReset, "InstallOptionsValues:null="}, "4",
        {caught(ARRAY_OF_NULL)}, "InstallOptionsValues", "NULL");
    uri("InstallOptionsValues: one value with the no-reset option", {image, noReset, "InstallOptionsValues:uint16=1"},
        "4", {caught(ARRAY_OF_ONE)}, "InstallOptionsValues", "one value for an array");
    // "|1" splits into an empty text and "1". The array is one of strings because a number cannot
    // be empty. It can be read as a collection, so the refusal is a "5" for its content, not a
    // "4".
    uri("InstallOptionsValues: an empty element first", {image, noReset, "InstallOptionsValues:string[]=|1"}, "5",
        {{"DEBUG", "%s: Invalid value for InstallOptionsValues."}}, "InstallOptionsValues", nullptr);
    // Without the no-reset option the values are not read: the call goes on to the file.
    uri("InstallOptionsValues: one value, not read", {image, "InstallOptionsValues:uint16=1"}, "5", {cannotOpen, notRead},
        "InstallOptionsValues", "one value for an array");
    uri("InstallOptionsValues: NULL, not read", {image, "InstallOptionsValues:null="}, "5", {cannotOpen, notRead},
        "InstallOptionsValues", "NULL");
    uri("Target: an empty array", {image, noValues, "Target:ref[]="}, "4", {caught(ONE_OF_ARRAY)}, "Target",
        "an empty array for one value");
    // The array holds exactly one element, a reference to a controller. An array of one is still
    // not taken for its element.
    uri("Target: an array of the controller", {image, noValues, std::string("Target:ref[]=") + CONTROLLER_0}, "4",
        {caught(ONE_OF_ARRAY)}, "Target", "an array for one value");
    uri("Target: NULL", {image, noValues, "Target:null="}, "4", {caught(ONE_OF_NULL)}, "Target", "NULL");
    // An empty text counts as no Target at all, whereas the NULL above is an error. The two must
    // not be treated as one case.
    uri("Target: an empty text is no Target", {image, noValues, "Target="}, "5", {cannotOpen, notRead}, "Target", nullptr);
    // "//host" names a host but no namespace or class, so it cannot be parsed as an object path.
    // That raises a CimException and not a failed read, hence the other trace beside the same "4".
    uri("Target: not a path", {image, noValues, "Target=//host"}, "4", {{"ERROR", "%s: caught CimException: %s"}},
        "Target", nullptr);
    // The class is judged before any lookup. The following rows go one step further each: right
    // class but no such object, then an existing controller that is not the service's own, then
    // the right one.
    uri("Target: of another class", {image, noValues, "Target:ref=root/qvk:QVK_DiskDrive.DeviceID=\"252_0\""}, "5",
        {{"DEBUG", "%s: Target: %s, "}, invalidTarget}, "Target", nullptr);
    uri("Target: a boolean", {image, noValues, "Target:boolean=true"}, "5", {invalidTarget}, "Target",
        "a value of the wrong type");
    uri("Target: of no controller",
        {image, noValues,
         "Target:ref=root/qvk:QVK_QuorvanHBA.CreationClassName=\"QVK_QuorvanHBA\",Name=\"0000000000000001\""},
        "5", {{"ERROR", "%s -   Invalid input parameter \" Target\", specified Object not found."}}, "Target", nullptr);
    // This controller exists, so it passes the lookup that stopped the row before. It is refused
    // only because it is not the controller this service belongs to.
    uri("Target: another controller", {image, noValues, std::string("Target:ref=") + CONTROLLER_1}, "5",
        {{"ERROR", "%s -   Invalid input parameter \" Target\", TopLevelSystem not matching."}}, "Target", nullptr);
    // The Target's Name finds the controller, which is the service's: the other keys are not
    // examined, and the call goes on to the file.
    uri("Target: the controller, another key of another value",
        {image, noValues, "Target:ref=root/qvk:QVK_QuorvanHBA.CreationClassName=\"QVK_Other\",Name=\"500605B000000000\""},
        "5", {{"DEBUG", "%s: Target: %s, "}, cannotOpen, notRead}, "Target", nullptr);

    // Three bytes make a well-shaped Image, used in the rows that must be refused for something
    // else. Each row that sends it ends at an option, the values or the Target, so the bytes are
    // never expected to be taken as an image.
    std::string const bytes = "Image:uint8[]=1|2|3";
    const TraceDue imageNull{"DEBUG", "%s: inputparameter Image is null."};
    auto stream = [&](const char* name, std::vector<std::string> arguments, const char* answer,
                      std::vector<TraceDue> traces, const char* parameter, const char* fault) {
        rows.push_back({name, INSTALL_SERVICE, "InstallFromByteStream", std::move(arguments), answer, std::move(traces),
                        parameter, fault});
    };
    // The same option is accepted by InstallFromURI. It is no option of this method, which is why
    // nothing here ever needs the content of InstallOptionsValues.
    stream("InstallOptions: the no-reset option", {"InstallOptions:uint16[]=32770", noValues, bytes}, "5",
           {invalidOption}, "InstallOptions", nullptr);
    stream("InstallOptions: one value", {"InstallOptions:uint16=4", noValues, bytes}, "4", {caught(ARRAY_OF_ONE)},
           "InstallOptions", "one value for an array");
    stream("InstallOptions: NULL", {"InstallOptions:null=", noValues, bytes}, "4", {caught(ARRAY_OF_NULL)},
           "InstallOptions", "NULL");
    stream("InstallOptionsValues: missing", {bytes}, "5", {valuesMissing}, "InstallOptionsValues", "missing");
    // The values are never read: given in any shape, the call goes on to the image.
    stream("InstallOptionsValues: one value, not read", {"InstallOptionsValues:uint16=0", "Image:uint8[]="}, "5",
           {imageNull}, "InstallOptionsValues", nullptr);
    // Image is not sent at all, so imageNull shows that the NULL counted as a present
    // InstallOptionsValues. Had it been taken for missing, the trace would be valuesMissing.
    stream("InstallOptionsValues: NULL, not read", {"InstallOptionsValues:null="}, "5", {imageNull},
           "InstallOptionsValues", nullptr);
    stream("Target: an empty array", {noValues, "Target:ref[]=", bytes}, "4", {caught(ONE_OF_ARRAY)}, "Target",
           "an empty array for one value");
    stream("Target: an array of the controller", {noValues, std::string("Target:ref[]=") + CONTROLLER_0, bytes}, "4",
           {caught(ONE_OF_ARRAY)}, "Target", "an array for one value");
    stream("Target: NULL", {noValues, "Target:null=", bytes}, "4", {caught(ONE_OF_NULL)}, "Target", "NULL");
    // The Name is the one that finds the service's controller in the InstallFromURI rows. Only the
    // class differs, so the row pins that a fitting Name does not make up for the wrong class.
    stream("Target: of the initiator-target class",
           {noValues,
            "Target:ref=root/qvk:QVK_InitiatorTargetController.CreationClassName=\"QVK_InitiatorTargetController\","
            "Name=\"500605B000000000\"",
            bytes},
           "5", {invalidTarget}, "Target", nullptr);
    stream("Image: missing", {noValues}, "5", {imageNull}, "Image", "missing");
    // An empty array is handled like a missing Image and gives "5". The NULL and the single value
    // of the next rows fail in the collection read instead and give "4".
    stream("Image: an array without elements", {noValues, "Image:uint8[]="}, "5", {imageNull}, "Image",
           "an array without elements");
    stream("Image: NULL", {noValues, "Image:null="}, "4", {caught(ARRAY_OF_NULL)}, "Image", "NULL");
    stream("Image: one value", {noValues, "Image:uint8=1"}, "4", {caught(ARRAY_OF_ONE)}, "Image",
           "one value for an array");
}

} // namespace

// Each call builds the whole table anew and returns it by value. The texts made with kept stay
// behind in their store, so the rows remain usable after the return, and a second call adds its
// texts to the store again.
std::vector<RefusalRow> controllerAndSoftwareRefusals() {
    std::vector<RefusalRow> rows;
    controllerServiceRows(rows);
    integratedControllerRows(rows);
    encryptionRows(rows);
    importRows(rows);
    installRows(rows);
    return rows;
}

} // namespace refusaltest
