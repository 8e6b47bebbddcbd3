// The columns (and scalars) of the bound printer that the status object
// reads, by table: each read walks its own, and a reading of them all at
// once (status_reading.cpp) takes every one.
#pragma once

namespace tolv::plugin {

// The status tables.
inline constexpr const char* kStorageColumns[] = {
    "1.3.6.1.2.1.25.2.3.1.2",  // hrStorageType
    "1.3.6.1.2.1.25.2.3.1.4",  // hrStorageAllocationUnits
    "1.3.6.1.2.1.25.2.3.1.5",  // hrStorageSize
    "1.3.6.1.2.1.25.2.3.1.3",  // hrStorageDescr
};
inline constexpr const char* kDeviceColumns[] = {
    "1.3.6.1.2.1.25.3.2.1.2",  // hrDeviceType
    "1.3.6.1.2.1.25.3.2.1.5",  // hrDeviceStatus
    "1.3.6.1.2.1.25.3.2.1.3",  // hrDeviceDescr
};
inline constexpr const char* kPrinterColumns[] = {
    "1.3.6.1.2.1.25.3.5.1.1",  // hrPrinterStatus
    "1.3.6.1.2.1.25.3.5.1.2",  // hrPrinterDetectedErrorState
};
inline constexpr const char* kInputColumns[] = {
    "1.3.6.1.2.1.43.8.2.1.2",  "1.3.6.1.2.1.43.8.2.1.3",  "1.3.6.1.2.1.43.8.2.1.4",  "1.3.6.1.2.1.43.8.2.1.5",
    "1.3.6.1.2.1.43.8.2.1.6",  "1.3.6.1.2.1.43.8.2.1.7",  "1.3.6.1.2.1.43.8.2.1.8",  "1.3.6.1.2.1.43.8.2.1.9",
    "1.3.6.1.2.1.43.8.2.1.10", "1.3.6.1.2.1.43.8.2.1.11", "1.3.6.1.2.1.43.8.2.1.12", "1.3.6.1.2.1.43.8.2.1.13",
    "1.3.6.1.2.1.43.8.2.1.18", "1.3.6.1.2.1.43.8.2.1.21", "1.3.6.1.2.1.43.8.2.1.22",
};
inline constexpr const char* kOutputColumns[] = {
    "1.3.6.1.2.1.43.9.2.1.2",   // prtOutputType
    "1.3.6.1.2.1.43.9.2.1.6",   // prtOutputStatus
    "1.3.6.1.2.1.43.9.2.1.7",   // prtOutputName
    "1.3.6.1.2.1.43.9.2.1.12",  // prtOutputDescription
};
inline constexpr const char* kSupplyColumns[] = {
    "1.3.6.1.2.1.43.11.1.1.5",  // prtMarkerSuppliesType
    "1.3.6.1.2.1.43.11.1.1.7",  // prtMarkerSuppliesSupplyUnit
    "1.3.6.1.2.1.43.11.1.1.8",  // prtMarkerSuppliesMaxCapacity
    "1.3.6.1.2.1.43.11.1.1.9",  // prtMarkerSuppliesLevel
    "1.3.6.1.2.1.43.11.1.1.6",  // prtMarkerSuppliesDescription
};
inline constexpr const char* kEverySupplyColumns[] = {
    "1.3.6.1.2.1.43.11.1.1.5",  // prtMarkerSuppliesType
    "1.3.6.1.2.1.43.11.1.1.4",  // prtMarkerSuppliesClass
    "1.3.6.1.2.1.43.11.1.1.7",  // prtMarkerSuppliesSupplyUnit
    "1.3.6.1.2.1.43.11.1.1.8",  // prtMarkerSuppliesMaxCapacity
    "1.3.6.1.2.1.43.11.1.1.9",  // prtMarkerSuppliesLevel
    "1.3.6.1.2.1.43.11.1.1.6",  // prtMarkerSuppliesDescription
    "1.3.6.1.2.1.43.11.1.1.3",  // prtMarkerSuppliesColorantIndex
};
inline constexpr const char* kAlertColumns[] = {
    "1.3.6.1.2.1.43.18.1.1.2", "1.3.6.1.2.1.43.18.1.1.4", "1.3.6.1.2.1.43.18.1.1.5",
    "1.3.6.1.2.1.43.18.1.1.6", "1.3.6.1.2.1.43.18.1.1.7", "1.3.6.1.2.1.43.18.1.1.8",
};

// The printer's identity, page counters, supply colours and alerts.
inline constexpr const char* kSystemColumns[] = {
    "1.3.6.1.2.1.1.1",  // sysDescr
    "1.3.6.1.2.1.1.2",  // sysObjectID
    "1.3.6.1.2.1.1.3",  // sysUpTime
    "1.3.6.1.2.1.1.4",  // sysContact
    "1.3.6.1.2.1.1.5",  // sysName
    "1.3.6.1.2.1.1.6",  // sysLocation
};
inline constexpr const char* kIdentityDeviceColumns[] = {
    "1.3.6.1.2.1.25.3.2.1.2",  // hrDeviceType
    "1.3.6.1.2.1.25.3.2.1.3",  // hrDeviceDescr
};
inline constexpr const char* kSerialColumns[] = {"1.3.6.1.2.1.43.5.1.1.17"};   // prtGeneralSerialNumber
inline constexpr const char* kFirmwareColumns[] = {"1.3.6.1.2.1.47.1.1.1.1.9"};  // entPhysicalFirmwareRev
inline constexpr const char* kMarkerColumns[] = {
    "1.3.6.1.2.1.43.10.2.1.3",  // prtMarkerCounterUnit
    "1.3.6.1.2.1.43.10.2.1.4",  // prtMarkerLifeCount
    "1.3.6.1.2.1.43.10.2.1.5",  // prtMarkerPowerOnCount
};
inline constexpr const char* kColorantColumns[] = {"1.3.6.1.2.1.43.12.1.1.4"};  // prtMarkerColorantValue
inline constexpr const char* kAlertDetailColumns[] = {
    "1.3.6.1.2.1.43.18.1.1.2",  // prtAlertSeverityLevel
    "1.3.6.1.2.1.43.18.1.1.3",  // prtAlertTrainingLevel
    "1.3.6.1.2.1.43.18.1.1.4",  // prtAlertGroup
    "1.3.6.1.2.1.43.18.1.1.5",  // prtAlertGroupIndex
    "1.3.6.1.2.1.43.18.1.1.6",  // prtAlertLocation
    "1.3.6.1.2.1.43.18.1.1.7",  // prtAlertCode
    "1.3.6.1.2.1.43.18.1.1.9",  // prtAlertTime
    "1.3.6.1.2.1.43.18.1.1.8",  // prtAlertDescription
};

// The two character sets and the vendor's job table.
struct CharsetTables {
    const char* current;  // walked: the current localisation per row
    const char* charset;  // read: the character set of that localisation
};
inline constexpr CharsetTables kCharsetTables[] = {
    {"1.3.6.1.2.1.43.5.1.1.2", "1.3.6.1.2.1.43.7.1.1.4"},                  // Printer MIB console
    {"1.3.6.1.4.1.46712.8.51.3.1.1.1", "1.3.6.1.4.1.46712.8.51.4.1.1.7"},  // vendor MIB
};

#define JOB_COLUMN(suffix) "1.3.6.1.4.1.46712.8.59." suffix
inline constexpr const char* kJobColumns[] = {
    JOB_COLUMN("6.1.1.4"),   // state (OID)
    JOB_COLUMN("6.1.1.9"),   // type
    JOB_COLUMN("6.1.1.10"),  // value
    JOB_COLUMN("16.1.1.5"),  // unsigned1
    JOB_COLUMN("16.1.1.6"),  // unsigned2
    JOB_COLUMN("6.1.1.5"),   // text1: localised by its value
    JOB_COLUMN("6.1.1.6"),   // text2
    JOB_COLUMN("10.1.1.7"),  // text3, and the job identifier in its index
    JOB_COLUMN("6.1.1.3"),   // name
    JOB_COLUMN("10.1.1.10"), // time1 (DateAndTime)
    JOB_COLUMN("16.1.1.4"),  // time2
    JOB_COLUMN("16.1.1.7"),  // time3
};
#undef JOB_COLUMN

}  // namespace tolv::plugin
