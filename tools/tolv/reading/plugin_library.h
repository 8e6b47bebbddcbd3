// The libraries as a host loads them: libtolvprobe.so through dlopen with
// its 36 JOV functions and those of its extensions (printers of any
// maker, what their keepers read, texts whole, tables with GetBulk) resolved by name into one
// table, and libtolvcomm.so for the raw get and walk through GetData.
#pragma once

#include <string>

#include "tolvcomm/get_data.h"
#include "tolvprobe/jov.h"

namespace tolv::tool {

#define TOLV_JOV_FUNCTIONS(X)                                                                                   \
    X(JOVInit) X(JOVUnInit) X(JOVCommandString) X(JOVCommandInteger) X(JOVFindDeviceSNMP)                       \
    X(JOVFindDeviceSNMPEx) X(JOVFindAddFilter) X(JOVFindClearFilter) X(JOVFindResetPosition) X(JOVGetDeviceNext) \
    X(JOVInitDevice) X(JOVInitDeviceEx) X(JOVIsSupportedOID) X(JOVTransportAvailable) X(JOVRefreshOptions)       \
    X(JOVGetOptionValueBoolean) X(JOVGetOptionValueInteger) X(JOVGetOptionValueUInteger)                        \
    X(JOVGetOptionValueString) X(JOVGetNumberOfStorageInfo) X(JOVGetStorageInfo) X(JOVGetNumberOfDeviceInfo)    \
    X(JOVGetDeviceInfo) X(JOVGetNumberOfInputTrayInfo) X(JOVGetInputTrayInfo) X(JOVGetNumberOfOutputTrayInfo)   \
    X(JOVGetOutputTrayInfo) X(JOVGetNumberOfTonerInfo) X(JOVGetTonerInfo) X(JOVGetNumberOfAlertInfo)            \
    X(JOVGetAlertInfo) X(JOVGetNumberOfJobInfo) X(JOVGetJobInfo) X(JOVGetPrinterInfo) X(JOVCancelJob)           \
    X(JOVGetCharSet) X(JOVFindDeviceAnyModel) X(JOVInitDeviceAnyModel) X(JOVGetNumberOfSupplyInfo)              \
    X(JOVGetSupplyInfo) X(JOVGetIdentityInfo) X(JOVGetNumberOfMarkerInfo) X(JOVGetMarkerInfo)                    \
    X(JOVGetSupplyDetailInfo) X(JOVGetNumberOfAlertDetailInfo) X(JOVGetAlertDetailInfo) X(JOVGetRecordText)     \
    X(JOVSetTableReading) X(JOVGetTableReading) X(JOVReadStatusAtOnce) X(JOVForgetStatusReading) X(JOVSetBulkBindings)

// The plug-in's functions, each typed from its declaration in jov.h.
struct JovApi {
#define TOLV_JOV_POINTER(name) decltype(&::name) name = nullptr;
    TOLV_JOV_FUNCTIONS(TOLV_JOV_POINTER)
#undef TOLV_JOV_POINTER
};

// The communication library's factories.
struct CommApi {
    IPmcGetData* (*create_get_data)(std::int32_t* result) = nullptr;
    IPmcPtrList<IPmsPdu>* (*create_pdu_list)(std::int32_t* result) = nullptr;
};

// Loads the plug-in (and the communication library) once for the process;
// throws ToolError when a library or a function cannot be found.
const JovApi& jov();
const CommApi& comm();

// Where the libraries are looked for: beside the program's installed
// library folder first, then the build tree.
std::string library_path(const char* file);

}  // namespace tolv::tool
