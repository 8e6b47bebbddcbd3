/* A host written in plain C against tolvprobe/jov.h alone: loads the
 * plug-in with dlopen, resolves the 36 functions by name and runs a host's
 * whole session against the simulated printers of printers.lab, checking
 * the values, not only the results.
 *
 *   c_host LIBRARY_PATH */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "tolvprobe/jov.h"

/* X-macro that names each imported function once. DECLARE and RESOLVE both expand it, so the
   pointer declarations and the dlsym lookups stay in step, and a new function needs only one entry
   here. */
#define JOV_FUNCTIONS(X)                                                                                     \
    X(JOVInit) X(JOVUnInit) X(JOVCommandString) X(JOVCommandInteger) X(JOVFindDeviceSNMP) X(JOVFindDeviceSNMPEx) \
    X(JOVFindAddFilter) X(JOVFindClearFilter) X(JOVFindResetPosition) X(JOVGetDeviceNext) X(JOVInitDevice)       \
    X(JOVInitDeviceEx) X(JOVIsSupportedOID) X(JOVTransportAvailable) X(JOVRefreshOptions)                        \
    X(JOVGetOptionValueBoolean) X(JOVGetOptionValueInteger) X(JOVGetOptionValueUInteger)                         \
    X(JOVGetOptionValueString) X(JOVGetNumberOfStorageInfo) X(JOVGetStorageInfo) X(JOVGetNumberOfDeviceInfo)     \
    X(JOVGetDeviceInfo) X(JOVGetNumberOfInputTrayInfo) X(JOVGetInputTrayInfo) X(JOVGetNumberOfOutputTrayInfo)    \
    X(JOVGetOutputTrayInfo) X(JOVGetNumberOfTonerInfo) X(JOVGetTonerInfo) X(JOVGetNumberOfAlertInfo)             \
    X(JOVGetAlertInfo) X(JOVGetNumberOfJobInfo) X(JOVGetJobInfo) X(JOVGetPrinterInfo) X(JOVCancelJob)            \
    X(JOVGetCharSet)

/* One pointer per function, typed from the header's own declaration. */
#define DECLARE(name) static __typeof__(&name) p##name;
/* __typeof__ is a GNU extension. Each pointer takes its exact signature from jov.h, so the
   compiler checks every call made through it. */
JOV_FUNCTIONS(DECLARE)

static int failures = 0;
/* Counts every CHECK evaluated; the summary prints checks minus failures as the number passed. */
static int checks = 0;

/* A failing CHECK is counted and reported with file, line and condition text, but the run goes on,
   so later checks still run in the same session. */
#define CHECK(condition)                                                          \
    do {                                                                          \
        ++checks;                                                                 \
        if (!(condition)) {                                                       \
            ++failures;                                                           \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
        }                                                                         \
    } while (0)

static const char* const kPrinter = "10.203.0.21";
static const char* const kModelOid = "1.3.6.1.4.1.32473.1.1.2.1.3.7.86.84.45.81.84.53.56.1";

/* Runs before any device is bound and leaves the filter cleared on return. Transports 1 and 5 find
   printers here; 4 and 2 give -2 and 3 gives -5. */
static void discovery(void* h) {
    int32_t count = -1;
    char address[64], model[64], reserved[64], object_id[64];
    CHECK(pJOVGetDeviceNext(h, address, model, reserved, object_id) == 0); /* before any search */
    CHECK(pJOVCommandString(h, "CmdSetCommunityFind", "public") == 0);
    CHECK(pJOVFindDeviceSNMP(h, NULL, 4, 1500, 0, &count) == -2);
    CHECK(pJOVFindDeviceSNMP(h, NULL, 3, 1500, 0, &count) == -5);
    CHECK(pJOVFindDeviceSNMP(h, NULL, 2, 1500, 0, &count) == -2); /* IPX to 255.255.255.255 */
    /* Two simulated printers answer, and count reports both. */
    CHECK(pJOVFindDeviceSNMP(h, NULL, 1, 1500, 0, &count) == 0);
    CHECK(count == 2);
    /* Resetting the position starts the iteration again from the first device found. */
    pJOVFindResetPosition(h);
    CHECK(pJOVGetDeviceNext(h, address, model, reserved, object_id) == 1);
    CHECK(strcmp(address, "10.203.0.22") == 0); /* the one that answered last comes first */
    CHECK(strcmp(model, "Ventra QT58") == 0);
    CHECK(strcmp(reserved, "") == 0);
    CHECK(strcmp(object_id, kModelOid) == 0);
    CHECK(pJOVGetDeviceNext(h, address, model, reserved, object_id) == 1);
    CHECK(strcmp(address, kPrinter) == 0);
    /* Past the last device the call returns 0, and it returns 0 again on a repeated call, so the
       end stays until a reset. */
    CHECK(pJOVGetDeviceNext(h, address, model, reserved, object_id) == 0);
    CHECK(pJOVGetDeviceNext(h, address, model, reserved, object_id) == 0);

    /* No simulated printer matches this filter, so the next search finds nothing. */
    CHECK(pJOVFindAddFilter(h, "1.3.6.1.4.1.46712") == 0);
    CHECK(pJOVFindDeviceSNMP(h, NULL, 5, 1500, 0, &count) == 0); /* ff02::1 */
    CHECK(count == 0);
    /* Clearing the filter brings back both finds on the same transport. */
    pJOVFindClearFilter(h);
    CHECK(pJOVFindDeviceSNMP(h, NULL, 5, 1500, 0, &count) == 0);
    CHECK(count == 2);
}

/* Reads option values once a device is bound. Option names are case sensitive, and the third
   argument is an index. */
static void options(void* h) {
    int16_t flag = -1;
    int32_t number = 0;
    uint32_t unsigned_number = 0;
    char text[256];
    CHECK(pJOVRefreshOptions(h) == 0);
    CHECK(pJOVGetOptionValueBoolean(h, "Scanner", 0, &flag) == 0 && flag == 1);
    CHECK(pJOVGetOptionValueBoolean(h, "DuplexModule", 0, &flag) == 0 && flag == 1);
    CHECK(pJOVGetOptionValueInteger(h, "MemorySizeInMByte", 0, &number) == 0 && number == 512);
    CHECK(pJOVGetOptionValueInteger(h, "NumberOfInputTray", 0, &number) == 0 && number == 5);
    CHECK(pJOVGetOptionValueInteger(h, "InputTrayMediaSize", 2, &number) == 0 && number == 1);
    /* With five trays the valid indexes run from 0 to 4 (index 4 is read below), so 5 is out of
       range and gives -11. */
    CHECK(pJOVGetOptionValueInteger(h, "InputTrayIndex", 5, &number) == -11);
    /* Reading an integer option through the unsigned getter is refused with -5. */
    CHECK(pJOVGetOptionValueUInteger(h, "NumberOfInputTray", 0, &unsigned_number) == -5);
    CHECK(pJOVGetOptionValueString(h, "SysName", 0, text) == 0 && strcmp(text, "QT58-3F-EAST") == 0);
    CHECK(pJOVGetOptionValueString(h, "InputTrayName", 4, text) == 0 && strcmp(text, "Large Capacity Feeder") == 0);
    CHECK(pJOVGetOptionValueString(h, "sysname", 0, text) == -5);
}

/* Each kind of record has a count and an indexed getter; both an index equal to the count and -1
   give -11. */
static void records(void* h) {
    int32_t count = -1;
    JOVStorageInfo storage;
    JOVDeviceInfo device;
    JOVInputTrayInfo input;
    JOVOutputTrayInfo output;
    JOVTonerInfo toner;
    JOVAlertInfo alert;
    JOVPrinterInfo printer;
    CHECK(pJOVGetNumberOfStorageInfo(h, &count) == 0 && count == 4);
    CHECK(pJOVGetStorageInfo(h, 2, &storage) == 0 && storage.type == 8 && strcmp(storage.description, "RAM disk /fonts") == 0);
    CHECK(pJOVGetStorageInfo(h, 4, &storage) == -11 && pJOVGetStorageInfo(h, -1, &storage) == -11);
    CHECK(pJOVGetNumberOfDeviceInfo(h, &count) == 0 && count == 9);
    CHECK(pJOVGetDeviceInfo(h, 4, &device) == 0 && device.type == 102 && device.status == 2);
    CHECK(pJOVGetNumberOfInputTrayInfo(h, &count) == 0 && count == 5);
    CHECK(pJOVGetInputTrayInfo(h, 1, &input) == 0 && input.maxCapacity == 550 && input.currentLevel == 275 &&
          strcmp(input.name, "Tray 1") == 0);
    CHECK(pJOVGetNumberOfOutputTrayInfo(h, &count) == 0 && count == 2);
    CHECK(pJOVGetOutputTrayInfo(h, 0, &output) == 0 && strcmp(output.name, "Center Tray") == 0);
    CHECK(pJOVGetNumberOfTonerInfo(h, &count) == 0 && count == 4);
    CHECK(pJOVGetTonerInfo(h, 3, &toner) == 0 && toner.level == 8 && strcmp(toner.description, "Yellow Toner (Y)") == 0);
    CHECK(pJOVGetNumberOfAlertInfo(h, &count) == 0 && count == 2);
    CHECK(pJOVGetAlertInfo(h, 0, &alert) == 0 && alert.code == 1104);
    /* errorState is checked byte by byte. */
    CHECK(pJOVGetPrinterInfo(h, &printer) == 0 && printer.status == 3 && printer.errorState[0] == 0x20 &&
          printer.errorState[1] == 0x04);
}

/* The first argument of JOVGetNumberOfJobInfo selects a job list: 3 is refused, 2 and 1 give three
   jobs each and 0 gives six. Each loop below indexes up to the most recent count. */
static void jobs(void* h) {
    int32_t count = -1, charset = 0;
    JOVJobInfo job;
    int i, cancelled = 0;
    CHECK(pJOVGetNumberOfJobInfo(h, 3, &count) == -2);
    CHECK(pJOVGetNumberOfJobInfo(h, 2, &count) == 0 && count == 3);
    for (i = 0; i < count; ++i) CHECK(pJOVGetJobInfo(h, i, &job) == 0 && job.type == 17);
    CHECK(pJOVGetNumberOfJobInfo(h, 1, &count) == 0 && count == 3);
    CHECK(pJOVGetNumberOfJobInfo(h, 0, &count) == 0 && count == 6);
    for (i = 0; i < count; ++i) {
        CHECK(pJOVGetJobInfo(h, i, &job) == 0);
        if (strcmp(job.name, "Payroll (secure print)") == 0) {
            CHECK(strcmp(job.jobId, "SECURE01") == 0);
            CHECK(job.state == 1 && strcmp(job.text1, "En attente") == 0);
            CHECK(job.time1.year == 2026 && job.time1.month == 12 && job.time1.seconds == 7);
            /* Cancelling inside the loop must not disturb the walk, because every later index up
               to count is still checked to read with 0. */
            CHECK(pJOVCancelJob(h, job.jobId) == 0);
            cancelled = 1;
        }
    }
    CHECK(cancelled);
    /* After the loop, count is one past the last index, so the read gives -11. */
    CHECK(pJOVGetJobInfo(h, count, &job) == -11);
    /* Selectors 0 and 1 both return 106, and selector 2 is refused. */
    CHECK(pJOVGetCharSet(h, 0, &charset) == 0 && charset == 106);
    CHECK(pJOVGetCharSet(h, 1, &charset) == 0 && charset == 106);
    CHECK(pJOVGetCharSet(h, 2, &charset) == -2);
}

/* Exits with 2 on wrong usage and with 1 when the library or a symbol cannot be loaded; otherwise
   it exits with 0 only when every check passed. */
int main(int argc, char** argv) {
    void* library;
    void* h = NULL;
    JOVUSMSettings settings;
    if (argc != 2) return 2;
    /* RTLD_NOW makes unresolved symbols fail here instead of at the first call, and RTLD_LOCAL
       keeps the plug-in's symbols out of later lookups. */
    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
/* Writing through void** stores the dlsym result into a function pointer without the cast that ISO
   C forbids. A missing symbol ends the run before any check. */
#define RESOLVE(name)                                                      \
    *(void**)(&p##name) = dlsym(library, #name);                           \
    if (p##name == NULL) {                                                 \
        fprintf(stderr, "missing %s\n", #name);                            \
        return 1;                                                          \
    }
    JOV_FUNCTIONS(RESOLVE)

    CHECK(pJOVInit(NULL) == -2);
    CHECK(pJOVInit(&h) == 0 && h != NULL);
    /* Of transports 1 to 4, only 1 is reported available in this setup. */
    CHECK(pJOVTransportAvailable(1) == 1);
    CHECK(pJOVTransportAvailable(3) == 0 && pJOVTransportAvailable(4) == 0 && pJOVTransportAvailable(2) == 0);
    /* Command names are case sensitive, so the lower-case spelling of the name discovery uses
       gives -5. */
    CHECK(pJOVCommandString(h, "cmdsetcommunityfind", "x") == -5);
    CHECK(pJOVCommandInteger(h, "anything", 1) == -5 && pJOVCommandInteger(h, "anything", 0) == -2);
    CHECK(pJOVIsSupportedOID(h, "") == 0); /* nothing bound yet */
    /* With no device bound, device queries give -8. */
    CHECK(pJOVRefreshOptions(h) == -8);

    discovery(h);

    /* The bind fails for a printer of another vendor, yet IsSupportedOID then reports that
       vendor's prefix as supported while printer queries still give -8. */
    CHECK(pJOVInitDevice(h, "10.203.0.23", 1, 1500, 1) == -2); /* the other vendor's */
    CHECK(pJOVIsSupportedOID(h, "1.3.6.1.4.1.32473.2") == 1);
    CHECK(pJOVGetPrinterInfo(h, &(JOVPrinterInfo){0}) == -8);
    CHECK(pJOVInitDevice(h, "fe80::1", 1, 1500, 1) == -2); /* an IPv6 text for IPv4 */
    CHECK(pJOVCommandString(h, "CmdSetCommunityWrite", "private") == 0);
    /* The write community is set before the device is bound. */
    CHECK(pJOVInitDevice(h, kPrinter, 1, 1500, 1) == 0);
    /* Once a device is bound, both an empty OID and the model OID count as supported. */
    CHECK(pJOVIsSupportedOID(h, "") == 1 && pJOVIsSupportedOID(h, kModelOid) == 1);
    options(h);
    records(h);
    jobs(h);

    /* The same printer over SNMPv3 (the simulator picks its data by context). */
    memset(&settings, 0, sizeof settings);
    strcpy(settings.securityName, "operator");
    settings.securityLevel = 2;
    settings.authProtocol = 2;
    settings.privProtocol = 2;
    strcpy(settings.authPassphrase, "operator-auth-key");
    strcpy(settings.privPassphrase, "operator-priv-key");
    strcpy(settings.contextName, "public");
    /* The simulator's SNMPv3 is slow to answer a first request: a longer time-out. */
    CHECK(pJOVInitDeviceEx(h, kPrinter, 1, 2, settings, 4000, 1) == 0);
    /* Running the option checks again confirms that the SNMPv3 binding serves the same values. */
    options(h);

    /* A null handle is passed too, and the run has to continue past it. */
    pJOVUnInit(h);
    pJOVUnInit(NULL);
    printf("%d passed, %d failed\n", checks - failures, failures);
    /* The library is closed only after the summary, when no function pointer is used any more. */
    dlclose(library);
    return failures == 0 ? 0 : 1;
}
