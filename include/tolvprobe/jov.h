/* The printer plug-in's C interface: the records handed between a host and
 * libtolvprobe.so. Every field has a fixed width and offset, so a host
 * written in C, or in any language that can lay out a C struct, shares the
 * layout exactly.
 *
 * Texts are NUL-terminated byte strings in fixed arrays. A text from the
 * printer that is longer than its field is cut: the field keeps its first
 * (width - 1) bytes and the terminating NUL. Texts the host writes into a
 * record (JOVUSMSettings) must end within their fields. */
#ifndef TOLVPROBE_JOV_H
#define TOLVPROBE_JOV_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* SNMPv3 user-based security settings. The version passed beside it
 * chooses SNMPv3 (2); every other version means community SNMPv1. */
typedef struct JOVUSMSettings {
    char securityName[64];    /* user name */
    int32_t securityLevel;    /* 0 noAuthNoPriv, 1 authNoPriv, 2 authPriv */
    int32_t authProtocol;     /* 0 none, 1 HMAC-MD5, 2 HMAC-SHA1 */
    int32_t privProtocol;     /* 0 none, 1 DES, 2 AES-128 */
    char authPassphrase[64];
    char privPassphrase[64];
    char contextName[512];
} JOVUSMSettings;

/* One hrStorageTable row. type: hrStorageType's last arc for the eight
 * standard types (4 fixed disk, 8 RAM disk, ...), else 0. */
typedef struct JOVStorageInfo {
    int32_t type;
    int32_t allocationUnits;
    int32_t size;
    char description[256];
} JOVStorageInfo;

/* One hrDeviceTable row. type: hrDeviceType's last arc for the standard
 * types and the vendor's units (102 scanner, 103 copier, 104 fax, ...),
 * else 0. */
typedef struct JOVDeviceInfo {
    int32_t type;
    int32_t status; /* hrDeviceStatus: 1 unknown, 2 running, 3 warning, 4 testing, 5 down */
    char description[256];
} JOVDeviceInfo;

/* hrPrinterStatus and the first four octets of hrPrinterDetectedErrorState
 * of the last printer row, in received order, zero-filled. */
typedef struct JOVPrinterInfo {
    int32_t status; /* 1 other, 2 unknown, 3 idle, 4 printing, 5 warmup */
    unsigned char errorState[4];
} JOVPrinterInfo;

/* One prtInputTable row. */
typedef struct JOVInputTrayInfo {
    int32_t type;
    int32_t dimUnit;
    int32_t mediaDimFeedDirDeclared;
    int32_t mediaDimXFeedDirDeclared;
    int32_t mediaDimFeedDirChosen;
    int32_t mediaDimXFeedDirChosen;
    int32_t capacityUnit;
    int32_t maxCapacity;
    int32_t currentLevel;
    int32_t status;
    char mediaName[64];
    char name[64];
    char description[256];
    char mediaType[64];
    char mediaColor[64];
} JOVInputTrayInfo;

/* One prtOutputTable row. */
typedef struct JOVOutputTrayInfo {
    int32_t type;
    int32_t status;
    char name[64];
    char description[256];
} JOVOutputTrayInfo;

/* One prtMarkerSuppliesTable row of type toner (3); other supplies are
 * left out. */
typedef struct JOVTonerInfo {
    int32_t supplyUnit;
    int32_t maxCapacity;
    int32_t level; /* -2 unknown, -3 some remaining */
    char description[256];
} JOVTonerInfo;

/* One prtAlertTable row. */
typedef struct JOVAlertInfo {
    int32_t severityLevel;
    int32_t group;
    int32_t groupIndex;
    int32_t location;
    int32_t code;
    char description[256];
} JOVAlertInfo;

/* A DateAndTime value: year from its first two octets, the rest one
 * (signed) octet each; deci-seconds and time zone are not kept. */
typedef struct JOVDateTime {
    int16_t year;
    int16_t month;
    int16_t day;
    int16_t hour;
    int16_t minutes;
    int16_t seconds;
} JOVDateTime;

/* One job of the printer's job tables. The texts are the printer's own
 * localised texts in its character set.
 *
 * jobId is the job's identifier (usually 8 octets) as raw bytes. An
 * identifier that holds a zero octet cannot travel as a NUL-terminated
 * text; it is written as '%' followed by two hexadecimal digits per octet
 * (for example "%0100ff0000000008"), and JOVCancelJob takes that form back
 * (as it does for any identifier of four or more octets written so). */
typedef struct JOVJobInfo {
    int32_t state; /* 1 to 12, 0 for a state the plug-in does not know */
    int32_t type;  /* 17 marks the jobs that kind 2 keeps */
    int32_t value;
    uint32_t unsigned1;
    uint32_t unsigned2;
    char text1[256];
    char text2[256];
    char text3[256];
    char jobId[256];
    char name[256];
    JOVDateTime time1;
    JOVDateTime time2;
    JOVDateTime time3;
} JOVJobInfo;


/* ---- The plug-in API ------------------------------------------------------
 *
 * A host calls, in this order: JOVInit; JOVCommandString for the
 * communities ("CmdSetCommunityFind", "CmdSetCommunityGetOption",
 * "CmdSetCommunityWrite"; each at most 255 characters, an empty one keeps
 * the defaults "public" for reading and "private" for writing);
 * JOVFindAddFilter; JOVFindDeviceSNMP(Ex); JOVFindResetPosition and
 * JOVGetDeviceNext until it returns 0; JOVInitDevice(Ex) with one of the
 * addresses; JOVRefreshOptions and JOVGetOptionValue*; JOVGetNumberOf*Info
 * and JOVGet*Info for the indexes 0 to count - 1; JOVCancelJob; JOVUnInit.
 * A context is used by one thread at a time.
 *
 * Transport codes: 1 IPv4, 2 IPX, 5 IPv6 (3 is known but never usable;
 * anything else gives -2). Time-outs are milliseconds; retries count the
 * tries after the first.
 *
 * Results: 0 success; -2 a null or unknown handle or argument, a transport
 * that cannot be converted, an address of another protocol, a text longer
 * than its limit, or a printer of another model; -3 no memory; -5 an
 * unknown command or key, or a protocol discovery does not support; -8 no
 * device bound yet; -11 an index outside the records; other negative codes
 * come from the SNMP layers (-7 no such object or a refused SET, -203 no
 * answer within the tries, -214 an SNMPv3 security failure, ...).
 *
 * Addresses are at most 63 characters, filters at most 63; output buffers
 * of JOVGetDeviceNext hold 64 bytes each, that of JOVGetOptionValueString
 * 256. A responder whose address or sysObjectID would not fit is left out
 * of the devices found.
 *
 * Reading tables. Each JOVGetNumberOf*Info reads its table afresh, row by
 * row, every column asked at the row that the table's first column names.
 * The first columns are hrStorageType, hrDeviceType, prtInputType,
 * prtOutputType, prtMarkerSuppliesType, prtAlertSeverityLevel, the job
 * state and hrPrinterStatus (for JOVGetPrinterInfo): a printer that lacks
 * the first column has no rows in that table (count 0, result 0). A column
 * the printer lacks at a row, or a value of another type, reads as -1 in an
 * integer field (0xFFFFFFFF in an unsigned one) and as the empty text in a
 * text field; the row is kept. Counter32, Gauge32 and TimeTicks values read
 * as their number. One read takes at most 4096 rows of a table (an agent
 * whose table never ends cannot hold the host), and the records kept are
 * what it read. A job identifier is one to eight octets: an index with
 * fewer gives a shorter identifier.
 *
 * JOVRefreshOptions: a printer without sysName, sysLocation or the vendor's
 * NetWare object reads them as empty texts, without hrMemorySize as -1
 * KiB; the later steps run all the same. A failed exchange (no answer)
 * still ends the refresh with its code.
 *
 * JOVFindDeviceSNMPEx with SNMPv3 first probes for engines, then asks each
 * engine that answered, 32 at a time and at most 256 engines: it takes at
 * most nine times (retries + 1) x time-out, however many answer and however
 * slowly. An engine whose answer has not come by then is left out of the
 * devices found, as one that never answers is.
 *
 * JOVInitDevice(Ex) takes a copy of the credentials for the bound device:
 * a later discovery or Ex call with other settings does not change them.
 *
 * No C++ exception leaves these functions: where memory runs out they
 * answer -3 (JOVGetDeviceNext, JOVIsSupportedOID and JOVTransportAvailable
 * answer 0). */

#if defined(TOLV_BUILDING_LIBRARY)
#define JOV_API __attribute__((visibility("default")))
#else
#define JOV_API
#endif

JOV_API int32_t JOVInit(void** handle);
JOV_API void JOVUnInit(void* handle);
JOV_API int32_t JOVCommandString(void* handle, const char* command, const char* value);
JOV_API int32_t JOVCommandInteger(void* handle, const char* command, int32_t value);

JOV_API int32_t JOVFindDeviceSNMP(void* handle, const char* destination, int32_t transport, uint32_t timeout,
                                  uint32_t retries, int32_t* count);
JOV_API int32_t JOVFindDeviceSNMPEx(void* handle, const char* destination, int32_t transport, int32_t snmpVersion,
                                    JOVUSMSettings settings, uint32_t timeout, uint32_t retries, int32_t* count);
JOV_API int32_t JOVFindAddFilter(void* handle, const char* filter);
JOV_API void JOVFindClearFilter(void* handle);
JOV_API void JOVFindResetPosition(void* handle);
JOV_API int16_t JOVGetDeviceNext(void* handle, char* address, char* modelName, char* reserved, char* objectId);

JOV_API int32_t JOVInitDevice(void* handle, const char* address, int32_t transport, uint32_t timeout,
                              uint32_t retries);
JOV_API int32_t JOVInitDeviceEx(void* handle, const char* address, int32_t transport, int32_t snmpVersion,
                                JOVUSMSettings settings, uint32_t timeout, uint32_t retries);
JOV_API int16_t JOVIsSupportedOID(void* handle, const char* oid);
JOV_API int16_t JOVTransportAvailable(int32_t transport);

JOV_API int32_t JOVRefreshOptions(void* handle);
JOV_API int32_t JOVGetOptionValueBoolean(void* handle, const char* key, uint16_t index, int16_t* value);
JOV_API int32_t JOVGetOptionValueInteger(void* handle, const char* key, uint16_t index, int32_t* value);
JOV_API int32_t JOVGetOptionValueUInteger(void* handle, const char* key, uint16_t index, uint32_t* value);
JOV_API int32_t JOVGetOptionValueString(void* handle, const char* key, uint16_t index, char* buffer);

JOV_API int32_t JOVGetNumberOfStorageInfo(void* handle, int32_t* count);
JOV_API int32_t JOVGetStorageInfo(void* handle, int32_t index, JOVStorageInfo* record);
JOV_API int32_t JOVGetNumberOfDeviceInfo(void* handle, int32_t* count);
JOV_API int32_t JOVGetDeviceInfo(void* handle, int32_t index, JOVDeviceInfo* record);
JOV_API int32_t JOVGetNumberOfInputTrayInfo(void* handle, int32_t* count);
JOV_API int32_t JOVGetInputTrayInfo(void* handle, int32_t index, JOVInputTrayInfo* record);
JOV_API int32_t JOVGetNumberOfOutputTrayInfo(void* handle, int32_t* count);
JOV_API int32_t JOVGetOutputTrayInfo(void* handle, int32_t index, JOVOutputTrayInfo* record);
JOV_API int32_t JOVGetNumberOfTonerInfo(void* handle, int32_t* count);
JOV_API int32_t JOVGetTonerInfo(void* handle, int32_t index, JOVTonerInfo* record);
JOV_API int32_t JOVGetNumberOfAlertInfo(void* handle, int32_t* count);
JOV_API int32_t JOVGetAlertInfo(void* handle, int32_t index, JOVAlertInfo* record);
/* kind 0: every job, 1: the jobs whose type is not 17, 2: those whose type is 17. */
JOV_API int32_t JOVGetNumberOfJobInfo(void* handle, int32_t kind, int32_t* count);
JOV_API int32_t JOVGetJobInfo(void* handle, int32_t index, JOVJobInfo* record);
JOV_API int32_t JOVGetPrinterInfo(void* handle, JOVPrinterInfo* record);
/* A SET of 1414 on the job's cancel object with the write community; the
 * printer's refusal is a failure (-7). */
JOV_API int32_t JOVCancelJob(void* handle, const char* jobId);
/* which 0: the Printer MIB's console localisation, 1: the vendor's. */
JOV_API int32_t JOVGetCharSet(void* handle, int32_t which, int32_t* charset);

/* ---- Extension: printers of any maker -----------------------------------
 *
 * Not among the 36 functions above, which keep their behaviour: added after
 * them for hosts that show the status of every printer of a fleet.
 *
 * JOVFindDeviceAnyModel searches like JOVFindDeviceSNMPEx but keeps every
 * printer that answers (filters still apply). It asks sysDescr beside
 * sysObjectID: JOVGetDeviceNext gives the supported model's name for that
 * model and the printer's sysDescr (cut to 63 characters) for any other.
 *
 * JOVInitDeviceAnyModel binds like JOVInitDeviceEx, but a printer of another
 * model is bound too (0): its status tables come from the Printer MIB and
 * the Host Resources MIB, which every network printer carries. Its tables
 * are read with the rows of every column (a printer that lacks a table's
 * first column still has its rows), also for JOVGetPrinterInfo. Options,
 * jobs, character sets and cancel read the supported model's vendor MIB:
 * on another model they find nothing there. JOVIsSupportedOID compares
 * the bound printer's sysObjectID as after any binding.
 *
 * JOVGetNumberOfSupplyInfo and JOVGetSupplyInfo read every row of
 * prtMarkerSuppliesTable (toner, toner cartridges, ink, drums, waste toner,
 * staples, ...), not only the type-3 rows of JOVGetNumberOfTonerInfo. They
 * work after either binding. */

/* One supply of prtMarkerSuppliesTable. */
typedef struct JOVSupplyInfo {
    int32_t type;        /* prtMarkerSuppliesType: 3 toner, 4 waste toner, 5 ink, 9 drum (opc), 21 toner cartridge, ... */
    int32_t supplyClass; /* prtMarkerSuppliesClass: 3 consumed, 4 filled (a waste container) */
    int32_t supplyUnit;  /* prtMarkerSuppliesSupplyUnit */
    int32_t maxCapacity; /* -1 other, -2 unknown */
    int32_t level;       /* -1 other, -2 unknown, -3 some remaining */
    char description[256];
} JOVSupplyInfo;

JOV_API int32_t JOVFindDeviceAnyModel(void* handle, const char* destination, int32_t transport, int32_t snmpVersion,
                                      JOVUSMSettings settings, uint32_t timeout, uint32_t retries, int32_t* count);
JOV_API int32_t JOVInitDeviceAnyModel(void* handle, const char* address, int32_t transport, int32_t snmpVersion,
                                      JOVUSMSettings settings, uint32_t timeout, uint32_t retries);
JOV_API int32_t JOVGetNumberOfSupplyInfo(void* handle, int32_t* count);
JOV_API int32_t JOVGetSupplyInfo(void* handle, int32_t index, JOVSupplyInfo* record);

/* ---- Extension: what people who look after printers ask for -------------
 *
 * Read through the standard MIBs after either binding, each call a fresh
 * read like the status tables (the 36 functions keep their exchanges).
 * Texts are the printer's bytes up to the first NUL, cut to the field's
 * width less one and NUL-terminated, as in the other records.
 *
 * JOVGetIdentityInfo reads the system group, the model (hrDeviceDescr of
 * the first device whose hrDeviceType is printer), the serial number
 * (prtGeneralSerialNumber) and the firmware (entPhysicalFirmwareRev of the
 * first entity that gives one). A printer without one of the last three
 * leaves its field empty; a failure of the system group is returned and
 * the record is not written.
 *
 * JOVGetNumberOfMarkerInfo reads prtMarkerTable's page counters, one record
 * a marker.
 *
 * JOVGetSupplyDetailInfo gives, for the supplies of the last
 * JOVGetNumberOfSupplyInfo (same index), the row's index and its colour:
 * prtMarkerSuppliesColorantIndex joined with prtMarkerColorantValue.
 *
 * JOVGetNumberOfAlertDetailInfo reads every column of prtAlertTable, one
 * record an active alert (JOVGetNumberOfAlertInfo keeps its own columns).
 *
 * The counts and records follow the status tables' rules: a failed count
 * keeps no record, and a record index outside the last count gives -11. */

typedef struct JOVIdentityInfo {
    uint32_t upTime;        /* sysUpTime, hundredths of a second since the agent started */
    char objectID[128];     /* sysObjectID */
    char name[256];         /* sysName */
    char description[256];  /* sysDescr */
    char location[256];     /* sysLocation */
    char contact[256];      /* sysContact */
    char model[256];        /* hrDeviceDescr of the printer device */
    char serialNumber[256]; /* prtGeneralSerialNumber */
    char firmware[256];     /* entPhysicalFirmwareRev */
} JOVIdentityInfo;

/* One marker's counters; a counter the printer does not give is 0 with its bit clear in `counts`. */
typedef struct JOVMarkerInfo {
    int32_t markerIndex;   /* prtMarkerIndex */
    int32_t counterUnit;   /* prtMarkerCounterUnit: 3 1/10000 inch, 4 micrometers, 5 characters, 6 lines,
                              7 impressions, 8 sheets, 9 dot rows, 11 hours, 16 feet, 17 meters; -1 not given */
    uint32_t lifeCount;    /* prtMarkerLifeCount */
    uint32_t powerOnCount; /* prtMarkerPowerOnCount */
    int32_t counts;        /* bit 0: lifeCount given, bit 1: powerOnCount given */
} JOVMarkerInfo;

typedef struct JOVSupplyDetailInfo {
    int32_t supplyIndex;   /* prtMarkerSuppliesIndex */
    int32_t colorantIndex; /* prtMarkerSuppliesColorantIndex; 0: none, -1: not given */
    char colorant[64];     /* prtMarkerColorantValue of that colorant ("black", "cyan", ...); empty when none */
} JOVSupplyDetailInfo;

typedef struct JOVAlertDetailInfo {
    int32_t alertIndex;    /* prtAlertIndex */
    int32_t severityLevel; /* 1 other, 3 critical, 4 warning, 5 warning that clears itself */
    int32_t trainingLevel; /* 1 other, 2 unknown, 3 untrained, 4 trained, 5 field service, 6 management; -1 not given */
    int32_t group;         /* prtAlertGroup: 5 general printer, 6 cover, 8 input, 9 output, 10 marker, 11 supplies, ... */
    int32_t groupIndex;    /* the row of that group's table; -1 not given */
    int32_t location;      /* prtAlertLocation */
    int32_t code;          /* prtAlertCode: 8 jam, 13 sub-unit empty, 1101 toner empty, 1104 toner almost empty, ... */
    uint32_t time;         /* prtAlertTime: sysUpTime when the alert was raised; 0 not given */
    char description[256]; /* prtAlertDescription */
} JOVAlertDetailInfo;

JOV_API int32_t JOVGetIdentityInfo(void* handle, JOVIdentityInfo* record);
JOV_API int32_t JOVGetNumberOfMarkerInfo(void* handle, int32_t* count);
JOV_API int32_t JOVGetMarkerInfo(void* handle, int32_t index, JOVMarkerInfo* record);
JOV_API int32_t JOVGetSupplyDetailInfo(void* handle, int32_t index, JOVSupplyDetailInfo* record);
JOV_API int32_t JOVGetNumberOfAlertDetailInfo(void* handle, int32_t* count);
JOV_API int32_t JOVGetAlertDetailInfo(void* handle, int32_t index, JOVAlertDetailInfo* record);

/* ---- Extension: texts whole ---------------------------------------------
 *
 * A text field of a record ends at the first zero octet and is cut to its
 * width, so a text in UTF-16 (whose characters hold zero octets) or one
 * longer than its field does not reach a host whole through the record.
 * JOVGetRecordText gives the octets of one text of a record that the last
 * read of its table keeps, as the printer sent them: the text of its column
 * (for the job texts text1 to text3, the vendor's localised text). A host
 * decodes them by the character set of JOVGetCharSet: 0 (the console
 * localisation) for the texts of the system group, the Printer MIB and
 * Host Resources, 1 (the vendor's) for the job texts.
 *
 * table names the records (JOV_TABLE_...); field is the offset of the text
 * field in its record, for example offsetof(JOVInputTrayInfo, name). The
 * first min(size, length) octets go to buffer (no NUL is added), and
 * *length receives the text's whole length: a larger buffer takes the rest.
 * A text the printer left out has length 0. Results: 0; -2 for a null or
 * unknown handle, a null length, a negative size, a null buffer with a
 * size, an unknown table or an offset that is no text field of the
 * printer's (jobId and objectID are not); -8 no device bound; -11 an
 * index outside the records (the identity's, when the last
 * JOVGetIdentityInfo failed or none was asked). */

#define JOV_TABLE_STORAGE 1       /* JOVStorageInfo */
#define JOV_TABLE_DEVICE 2        /* JOVDeviceInfo */
#define JOV_TABLE_INPUT_TRAY 3    /* JOVInputTrayInfo */
#define JOV_TABLE_OUTPUT_TRAY 4   /* JOVOutputTrayInfo */
#define JOV_TABLE_TONER 5         /* JOVTonerInfo */
#define JOV_TABLE_ALERT 6         /* JOVAlertInfo */
#define JOV_TABLE_JOB 7           /* JOVJobInfo */
#define JOV_TABLE_SUPPLY 8        /* JOVSupplyInfo */
#define JOV_TABLE_IDENTITY 9      /* JOVIdentityInfo: index 0, the last JOVGetIdentityInfo */
#define JOV_TABLE_ALERT_DETAIL 10 /* JOVAlertDetailInfo */

JOV_API int32_t JOVGetRecordText(void* handle, int32_t table, int32_t index, int32_t field, char* buffer,
                                 int32_t size, int32_t* length);

/* ---- Extension: tables read with GetBulk (SNMPv2c) ----------------------
 *
 * JOVSetTableReading makes every later read of the status functions and of
 * the extensions above (not the options, read at the binding) on a context
 * bound with a community go out as SNMPv2c with that community, and reads
 * their tables with GetBulk: every column of a table in one request, up to
 * maxRepetitions rows of each, fewer where the answer would hold more
 * bindings than JOVSetBulkBindings allows (a table of fewer rows costs one
 * exchange). With 0 the tables are read with GetNext, still over SNMPv2c.
 * The records and result codes are those of a GetNext reading. A printer
 * that refuses GetBulk (an error, no answer, an answer that cannot be one)
 * has that table read on with GetNext; when that reads it to the end, its
 * later tables are read with GetNext too:
 * JOVGetTableReading then gives 0, so a host can remember the printer and
 * ask it with 0 next time. *maxRepetitions is -1 as bound (SNMPv1 or
 * SNMPv3). Results: 0; -2 for a null or unknown handle or pointer, a
 * negative count, or a context bound with SNMPv3 (it reads with GetNext);
 * -8 no device bound. A new binding reads as bound again. Without the call,
 * every function's exchanges are those of the functions above. */
JOV_API int32_t JOVSetTableReading(void* handle, int32_t maxRepetitions);
JOV_API int32_t JOVGetTableReading(void* handle, int32_t* maxRepetitions);

/* ---- Extension: the status read at once (SNMPv2c) -----------------------
 *
 * JOVReadStatusAtOnce reads, on a context whose tables are read with GetBulk
 * (JOVSetTableReading above 0), every object that the status functions, the
 * extensions above and the job functions read: each GetBulk request carries
 * the columns of whole tables not yet read to their end (as many as the
 * bindings of JOVSetBulkBindings allow), so a printer's status costs a few
 * exchanges instead of one or more a table, and a record's fields always
 * come from one answer of the printer. Their later calls read as they
 * always do, with the records and result codes the printer's answers give,
 * and are answered from this reading without an exchange (the jobs'
 * localised texts, and any object the reading did not see, are still
 * asked), for 30 seconds at most after the reading (a host reads the
 * status within that time, once per poll, and calls JOVReadStatusAtOnce
 * again for its next poll), and until the next JOVReadStatusAtOnce,
 * JOVForgetStatusReading, a JOVCancelJob or a new binding. A table the
 * printer does not give whole within those bindings, refuses or answers
 * against the protocol, and a column of more than 4,096 rows, are left
 * to the functions, which read them as without this call. *exchanges: the requests the reading took. Results: 0; -2 for a
 * null or unknown handle or pointer, or a context whose tables are not read
 * with GetBulk (as bound, SNMPv3, 0, or after the printer refused GetBulk);
 * -8 no device bound; the printer's failure otherwise (a time-out, an
 * error-status): what was read to its end is kept, and the rest is asked of
 * the printer as the functions read it. */
JOV_API int32_t JOVReadStatusAtOnce(void* handle, int32_t* exchanges);
JOV_API int32_t JOVForgetStatusReading(void* handle);

/* ---- Extension: the size of a GetBulk answer (SNMPv2c) ------------------
 *
 * JOVSetBulkBindings sets the most bindings a GetBulk request of the bound
 * context asks the printer to answer with (columns times max-repetitions),
 * for the tables and for JOVReadStatusAtOnce: 64 as bound, a limit of many
 * embedded agents, which then never have to cut an answer (some stop
 * answering when they must). A printer known to take more may be given up
 * to 256: fewer exchanges. A request asks for at least one row of each of
 * its columns. Results: 0; -2 for a null or unknown handle or a count
 * outside 1 to 256; -8 no device bound. A new binding asks for 64 again. */
JOV_API int32_t JOVSetBulkBindings(void* handle, int32_t maxBindings);

#ifdef __cplusplus
}
#define TOLVPROBE_STATIC_ASSERT static_assert
#else
#define TOLVPROBE_STATIC_ASSERT _Static_assert
#endif

TOLVPROBE_STATIC_ASSERT(sizeof(JOVUSMSettings) == 716, "JOVUSMSettings is 716 bytes");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVUSMSettings, securityName) == 0, "securityName at 0");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVUSMSettings, securityLevel) == 64, "securityLevel at 64");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVUSMSettings, authProtocol) == 68, "authProtocol at 68");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVUSMSettings, privProtocol) == 72, "privProtocol at 72");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVUSMSettings, authPassphrase) == 76, "authPassphrase at 76");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVUSMSettings, privPassphrase) == 140, "privPassphrase at 140");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVUSMSettings, contextName) == 204, "contextName at 204");

TOLVPROBE_STATIC_ASSERT(sizeof(JOVStorageInfo) == 268, "JOVStorageInfo is 268 bytes");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVStorageInfo, allocationUnits) == 4, "allocationUnits at 4");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVStorageInfo, size) == 8, "size at 8");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVStorageInfo, description) == 12, "description at 12");

TOLVPROBE_STATIC_ASSERT(sizeof(JOVDeviceInfo) == 264, "JOVDeviceInfo is 264 bytes");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVDeviceInfo, status) == 4, "status at 4");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVDeviceInfo, description) == 8, "description at 8");

TOLVPROBE_STATIC_ASSERT(sizeof(JOVPrinterInfo) == 8, "JOVPrinterInfo is 8 bytes");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVPrinterInfo, errorState) == 4, "errorState at 4");

TOLVPROBE_STATIC_ASSERT(sizeof(JOVInputTrayInfo) == 552, "JOVInputTrayInfo is 552 bytes");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVInputTrayInfo, dimUnit) == 4, "dimUnit at 4");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVInputTrayInfo, mediaDimFeedDirDeclared) == 8, "at 8");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVInputTrayInfo, mediaDimXFeedDirDeclared) == 12, "at 12");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVInputTrayInfo, mediaDimFeedDirChosen) == 16, "at 16");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVInputTrayInfo, mediaDimXFeedDirChosen) == 20, "at 20");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVInputTrayInfo, capacityUnit) == 24, "capacityUnit at 24");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVInputTrayInfo, maxCapacity) == 28, "maxCapacity at 28");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVInputTrayInfo, currentLevel) == 32, "currentLevel at 32");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVInputTrayInfo, status) == 36, "status at 36");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVInputTrayInfo, mediaName) == 40, "mediaName at 40");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVInputTrayInfo, name) == 104, "name at 104");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVInputTrayInfo, description) == 168, "description at 168");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVInputTrayInfo, mediaType) == 424, "mediaType at 424");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVInputTrayInfo, mediaColor) == 488, "mediaColor at 488");

TOLVPROBE_STATIC_ASSERT(sizeof(JOVOutputTrayInfo) == 328, "JOVOutputTrayInfo is 328 bytes");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVOutputTrayInfo, status) == 4, "status at 4");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVOutputTrayInfo, name) == 8, "name at 8");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVOutputTrayInfo, description) == 72, "description at 72");

TOLVPROBE_STATIC_ASSERT(sizeof(JOVTonerInfo) == 268, "JOVTonerInfo is 268 bytes");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVTonerInfo, maxCapacity) == 4, "maxCapacity at 4");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVTonerInfo, level) == 8, "level at 8");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVTonerInfo, description) == 12, "description at 12");

TOLVPROBE_STATIC_ASSERT(sizeof(JOVAlertInfo) == 276, "JOVAlertInfo is 276 bytes");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVAlertInfo, group) == 4, "group at 4");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVAlertInfo, groupIndex) == 8, "groupIndex at 8");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVAlertInfo, location) == 12, "location at 12");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVAlertInfo, code) == 16, "code at 16");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVAlertInfo, description) == 20, "description at 20");

TOLVPROBE_STATIC_ASSERT(sizeof(JOVDateTime) == 12, "JOVDateTime is 12 bytes");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVDateTime, month) == 2, "month at 2");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVDateTime, day) == 4, "day at 4");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVDateTime, hour) == 6, "hour at 6");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVDateTime, minutes) == 8, "minutes at 8");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVDateTime, seconds) == 10, "seconds at 10");

TOLVPROBE_STATIC_ASSERT(sizeof(JOVJobInfo) == 1336, "JOVJobInfo is 1336 bytes");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVJobInfo, type) == 4, "type at 4");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVJobInfo, value) == 8, "value at 8");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVJobInfo, unsigned1) == 12, "unsigned1 at 12");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVJobInfo, unsigned2) == 16, "unsigned2 at 16");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVJobInfo, text1) == 20, "text1 at 20");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVJobInfo, text2) == 276, "text2 at 276");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVJobInfo, text3) == 532, "text3 at 532");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVJobInfo, jobId) == 788, "jobId at 788");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVJobInfo, name) == 1044, "name at 1044");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVJobInfo, time1) == 1300, "time1 at 1300");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVJobInfo, time2) == 1312, "time2 at 1312");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVJobInfo, time3) == 1324, "time3 at 1324");
TOLVPROBE_STATIC_ASSERT(sizeof(JOVSupplyInfo) == 276, "JOVSupplyInfo is 276 bytes");
TOLVPROBE_STATIC_ASSERT(sizeof(JOVIdentityInfo) == 1924, "JOVIdentityInfo is 1924 bytes");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVIdentityInfo, firmware) == 1668, "firmware at 1668");
TOLVPROBE_STATIC_ASSERT(sizeof(JOVMarkerInfo) == 20, "JOVMarkerInfo is 20 bytes");
TOLVPROBE_STATIC_ASSERT(sizeof(JOVSupplyDetailInfo) == 72, "JOVSupplyDetailInfo is 72 bytes");
TOLVPROBE_STATIC_ASSERT(sizeof(JOVAlertDetailInfo) == 288, "JOVAlertDetailInfo is 288 bytes");
TOLVPROBE_STATIC_ASSERT(offsetof(JOVAlertDetailInfo, description) == 32, "description at 32");

#endif /* TOLVPROBE_JOV_H */
