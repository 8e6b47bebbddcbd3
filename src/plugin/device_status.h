// CJOVDeviceStatus: reads the status tables of the bound printer (storage,
// devices, printer state, input and output trays, toner, alerts) and its
// jobs, keeps each table's records until the next read of that table, and
// cancels jobs.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "plugin/device_request.h"
#include "plugin/job_join.h"
#include "plugin/record_cache.h"
#include "tolvprobe/jov.h"
#include "tolvprobe/option.h"

namespace tolv::plugin {

class CJOVDeviceStatus {
public:
    CJOVDeviceStatus();

    // Stores where requests go and the credentials (read through `usm`'s
    // pointers later); -2 for a protocol other than IPv4, IPX and IPv6 or
    // an address that is null or longer than 63 characters.
    std::int32_t init(IPmcNetworkAddress::EProtocol protocol, const char* address, IJOVPluginUSM* usm,
                      std::uint32_t timeout, std::uint32_t retries, std::uint32_t max_message);
    void set_read_community(const char* community);
    // Printers of any maker: tables take the rows of every column, not
    // only those of the first.
    void set_rows_of_every_column(bool on) { device_.rows_of_every_column = on; }
    void set_write_community(const char* community);
    // SNMPv2c for every later request, its tables read with GetBulk of up
    // to max_repetitions rows (0: with GetNext); -2 for a negative count or
    // an SNMPv3 binding. table_reading: -1 as bound, else the rows a
    // GetBulk asks for, 0 once the printer refused GetBulk.
    std::int32_t set_table_reading(std::int32_t max_repetitions);
    std::int32_t table_reading() const { return table_reading_.max_repetitions.load(); }
    // The most bindings one GetBulk asks for (1 to 256); -2 otherwise.
    std::int32_t set_bulk_bindings(std::int32_t max_bindings);

    // Reads every object the counts, the identity, the character sets and
    // the job count read, at once (SNMPv2c GetBulk of many tables in one
    // request), and answers their later reads from it, without an
    // exchange, until the next reading, forget_reading() or a cancel.
    // *exchanges: the requests it took. -2 unless the tables are read with
    // GetBulk; the agent's failure's code otherwise, keeping what was read
    // whole (the rest is read from the printer as it is asked).
    std::int32_t read_at_once(std::int32_t* exchanges);
    void forget_reading();

    // Each count clears its table's records, reads the table and writes the
    // number of records kept. A failed read keeps no record of the status
    // tables (*count 0); a failed job read keeps the jobs read before the
    // failure, and *count says how many.
    std::int32_t storage_count(std::int32_t* count);
    std::int32_t device_count(std::int32_t* count);
    std::int32_t input_tray_count(std::int32_t* count);
    std::int32_t output_tray_count(std::int32_t* count);
    std::int32_t toner_count(std::int32_t* count);
    std::int32_t alert_count(std::int32_t* count);
    // Every row of the supplies table, whatever its type.
    std::int32_t supply_count(std::int32_t* count);
    // kind 0: every job, 1: jobs whose type is not 17, 2: those whose type is 17.
    std::int32_t job_count(std::int32_t kind, std::int32_t* count);

    // -11 for an index outside the records of the last count.
    std::int32_t storage(std::int32_t index, JOVStorageInfo* record) const;
    std::int32_t device(std::int32_t index, JOVDeviceInfo* record) const;
    std::int32_t input_tray(std::int32_t index, JOVInputTrayInfo* record) const;
    std::int32_t output_tray(std::int32_t index, JOVOutputTrayInfo* record) const;
    std::int32_t toner(std::int32_t index, JOVTonerInfo* record) const;
    std::int32_t alert(std::int32_t index, JOVAlertInfo* record) const;
    std::int32_t supply(std::int32_t index, JOVSupplyInfo* record) const;
    std::int32_t job(std::int32_t index, JOVJobInfo* record) const;
    // A text of a record whole (JOVGetRecordText): -2 for a table or field
    // offset that names no text of the printer, -11 for an index outside
    // the records; *octets is null for a text the printer left out.
    std::int32_t record_text(std::int32_t table, std::int32_t index, std::int32_t field_offset,
                             const std::string** octets) const;

    std::int32_t printer_info(JOVPrinterInfo* record);

    // What people who look after printers ask for, through the standard
    // MIBs (printer_details.cpp): identity, page counters, the colour of
    // each supply of the last supply_count, and every column of the alerts.
    std::int32_t identity(JOVIdentityInfo* record);
    std::int32_t marker_count(std::int32_t* count);
    std::int32_t marker(std::int32_t index, JOVMarkerInfo* record) const;
    std::int32_t supply_detail(std::int32_t index, JOVSupplyDetailInfo* record) const;
    std::int32_t alert_detail_count(std::int32_t* count);
    std::int32_t alert_detail(std::int32_t index, JOVAlertDetailInfo* record) const;
    // which 0: the Printer MIB's console localisation, 1: the vendor's.
    std::int32_t character_set(std::int32_t which, std::int32_t* charset);
    // A SET of 1414 on the job's cancel object, with the write community,
    // once the job's rows, read again just before, still pair the
    // identifier with the job for certain (and with the job of the last
    // job count that showed it); -7 and nothing sent otherwise.
    std::int32_t cancel_job(const char* job_id);

    // GetRequests sent for localised texts by the last job count (the memo
    // asks each distinct text once).
    std::uint32_t localised_text_requests() const { return localised_requests_; }
    // Without the memo every job asks its three texts (for comparisons).
    void set_text_memo(bool on) { text_memo_on_ = on; }

private:
    DeviceEndpoint endpoint(bool write) const;
    // The vendor's text of (device, value) in its character set, whole.
    std::int32_t localised_text(std::int32_t device, std::int32_t value, std::string* text);
    // The job tables' rows, each job joined with the other tables only
    // where that is certain (job_rows.cpp).
    std::int32_t read_job_rows(const DeviceEndpoint& device, std::vector<JobRow>* rows);
    // The columns of another table read on their own, joined to each job by
    // its index.
    std::int32_t join_by_index(const DeviceEndpoint& device, const std::vector<std::size_t>& columns,
                               std::vector<JobRow>* rows);
    // *found: the column has a row after `index`.
    std::int32_t has_row_after(const DeviceEndpoint& device, const char* column, const std::string& index,
                               bool* found);
    // The job a cancel of the index `suffix` would hit, read now; -7 when
    // not exactly one job has that identifier for certain.
    std::int32_t job_to_cancel(const std::string& suffix, JobSeen* job);
    // The SET of a cancel, its index suffix given.
    std::int32_t send_cancel(const std::string& suffix);
    // Reads one job row into a record, kept when of `kind`.
    std::int32_t add_job(RowReader& row, std::int32_t kind, bool* kept);
    // The colour of each supply read: its colorant's name from the
    // colorant table.
    std::int32_t read_colorants();

    // Where requests go and with which credentials (the texts point into the
    // credentials object, which outlives this one).
    DeviceEndpoint device_;
    char address_[64] = "";
    char read_community_[256] = "";
    bool read_community_set_ = false;
    char write_community_[256] = "private";

    RecordTable<JOVStorageInfo> storage_;
    RecordTable<JOVDeviceInfo> devices_;
    RecordTable<JOVInputTrayInfo> input_trays_;
    RecordTable<JOVOutputTrayInfo> output_trays_;
    RecordTable<JOVTonerInfo> toners_;
    RecordTable<JOVAlertInfo> alerts_;
    RecordTable<JOVSupplyInfo> supplies_;
    std::vector<JOVSupplyDetailInfo> supply_details_;  // one a supply, in the same order
    std::vector<std::int32_t> supply_devices_;         // each supply's hrDeviceIndex, for its colorant
    std::vector<JOVMarkerInfo> markers_;
    RecordTable<JOVAlertDetailInfo> alert_details_;
    RecordTable<JOVIdentityInfo> identity_;  // the last identity read
    RecordTable<JOVJobInfo> jobs_;
    std::vector<JobSeen> jobs_seen_;  // beside each job record
    std::int32_t printer_status_ = 0;
    std::int32_t printer_errors_ = 0;
    std::int32_t standard_charset_ = 0;
    std::int32_t vendor_charset_ = 0;

    // Localised texts of one job count: (device, value, character set).
    std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t>, std::string> text_memo_;
    std::uint32_t localised_requests_ = 0;
    bool text_memo_on_ = true;
    TableReading table_reading_;  // every endpoint points at it
    std::unique_ptr<IPmcSubtreeRecord, SubtreeRecordReleaser> reading_;  // device_.recorded
    std::chrono::steady_clock::time_point reading_time_;                  // when reading_ was read
    // How long a reading at once answers for the printer.
    static constexpr std::chrono::seconds kReadingLifetime{30};
};

}  // namespace tolv::plugin
