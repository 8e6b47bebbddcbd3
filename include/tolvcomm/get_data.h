// IPmcGetData: reads and writes the values of a list of OIDs of one
// device, also as a table walk. Exported by libtolvcomm.
//
//     IPmcGetData* data = pmc_create_get_data(nullptr);
//     data->init("192.0.2.10", IPmcNetworkAddress::IPv4, 161, 0, nullptr, 0, 0, 0,
//                nullptr, nullptr, nullptr, 3000, 2, 0);
//     data->add_oid_string("1.3.6.1.2.1.1.5", true);
//     char name[256];
//     data->get_text(name, sizeof name);
//     data->release();
#pragma once

#include <cstdint>

#include "tolvcomm/export.h"
#include "tolvcomm/network_address.h"
#include "tolvcomm/pdu.h"
#include "tolvcomm/ptr_list.h"
#include "tolvcomm/value.h"

// Receives the rows of IPmcGetData::get_table one at a time.
class IPmcRowVisitor {
public:
    // `row` is lent for the call: the visitor may take its bindings. false
    // ends the walk.
    virtual bool on_row(IPmsPdu* row) = 0;

protected:
    ~IPmcRowVisitor() = default;
};

class IPmcSubtreeRecord;

class IPmcGetData {
public:
    virtual void release() = 0;
    // Copies the community (at most 255 characters) used by a later init();
    // returns the bytes copied, NUL included.
    virtual std::int32_t set_community(const char* community) = 0;
    virtual std::int32_t init(const char* address, IPmcNetworkAddress::EProtocol protocol, std::uint16_t port,
                              std::int32_t version, const char* security_name, std::int32_t security_level,
                              std::int32_t auth_protocol, std::int32_t priv_protocol, const char* auth_passphrase,
                              const char* priv_passphrase, const char* context_name, std::int32_t timeout_ms,
                              std::int32_t retries, std::uint32_t max_message_size) = 0;
    // Before a successful init, add_oid_string and every request (set_data,
    // the get_data forms and the additions below) return -8.
    virtual std::int32_t add_oid_string(const char* oid, bool add_instance_zero) = 0;
    virtual std::int32_t add_oid_string(const char* oid, const char* instance, std::int32_t value) = 0;
    // Sends the bindings as a SetRequest; -7 when the agent answers with any
    // error-status (noSuchName, noAccess, readOnly, badValue, genErr, ...).
    virtual std::int32_t set_data() = 0;
    // Walks the subtree of root_oid with GetNextRequests: one PDU per answer,
    // 0 when the walk leaves the subtree or reaches the end of the agent's
    // view (SNMPv1 noSuchName, endOfMibView). A walk that does not finish
    // keeps the rows read so far and returns: -7 for an answer with another
    // error-status (genErr, ...), -250 for an answer whose number of
    // bindings differs from the request's, -3 at kMaxWalkRows rows (so that
    // an agent whose table never ends cannot take all memory). Each next
    // request asks for the successors of the answer's OIDs with NULL values:
    // the answer's values are not sent back.
    static constexpr std::uint32_t kMaxWalkRows = 65536;
    virtual std::int32_t get_data(IPmcPtrList<IPmsPdu>* rows, const char* root_oid) = 0;
    // The three Gets below read the answer's bindings in order, whatever its
    // error-status: the bindings of a noSuchName answer (the request's, with
    // NULL values) are read like any others. -7 only when the answer holds no
    // further binding. A value that is not an INTEGER reads as -1 in the
    // integer forms; one without a text form (NULL, noSuchObject,
    // noSuchInstance, endOfMibView) gives the empty text and -5 in the text
    // form. get_error_status tells whether the agent had the objects.
    // The text of the first answered value into `text`, which must hold 256
    // bytes: at most 255 characters and the NUL are written; a longer value
    // is cut there and -7 returned. Read longer values with get_text.
    virtual std::int32_t get_data(char* text) = 0;
    virtual std::int32_t get_data(std::int32_t* values, std::int32_t count) = 0;
    virtual std::int32_t get_data(std::int32_t* value) = 0;
    virtual std::int32_t get_address_protocol(const char* address, IPmcNetworkAddress::EProtocol* protocol) = 0;
    virtual ~IPmcGetData() = default;
    // Added after the fixed slots: get_data(char*) with the buffer's size.
    // A longer text is cut to size - 1 characters and NUL-terminated, and
    // -7 is returned (the binding is consumed all the same).
    virtual std::int32_t get_text(char* text, std::uint32_t size) = 0;
    // Added after the fixed slots: a Get whose first answered value the
    // caller takes over (and ends with release()); -7 when the answer holds
    // no binding, carries an error-status or its first value is an exception
    // (noSuchObject, noSuchInstance, endOfMibView): the agent has no value.
    virtual std::int32_t get_value(IPmsValue** value) = 0;
    // Added after the fixed slots: the error-status and error-index of the
    // last answer (0 and 0 before the first, and after an answer without
    // error). 2 is SNMPv1's noSuchName: the agent has no such object.
    virtual void get_error_status(std::int32_t* status, std::int32_t* index) const = 0;
    // Added after the fixed slots: reads the columns added, row by row, with
    // GetNextRequests in which every column walks on from its own last
    // answer. Columns of one table (the same entry OID) are aligned by
    // index: a column without a value at one row, or without any value,
    // never shifts the others, and in the row handed to `visitor` it holds
    // noSuchInstance. The first table's rows are those of its first column
    // (a table whose first column the agent lacks reads as empty), or with
    // rows_of_every_column every index that any of its columns has. Another
    // table whose first row's index has as many arcs as the first table's
    // row joins it by index (a row it lacks is noSuchInstance); a table
    // indexed otherwise (another number of arcs) is paired with the first
    // table's rows one by one, in the order each table's rows come, and
    // once its rows have run out it gives its columns as noSuchInstance
    // without an index. Every other binding is the column's OID followed by
    // its table's row index. Rows are handed over as they arrive and not
    // kept. 0 when the rows end (or `visitor` says stop); the codes of the
    // walk form otherwise: -7 for an error-status other than noSuchName,
    // -250 for an answer with another number of bindings, -3 at
    // kMaxWalkRows rows or after 4 x kMaxWalkRows + 64 requests (a column
    // that never reaches the first column's row), and the request's own
    // failures. -2 without columns.
    virtual std::int32_t get_table(IPmcRowVisitor* visitor, bool rows_of_every_column) = 0;
    // Added after the fixed slots: SNMPv2c, and how get_table reads. Every
    // later request of this object (init keeps it) goes out as an SNMPv2c
    // message with its community, so an agent without an object answers a
    // Get with noSuchObject or noSuchInstance instead of noSuchName. With
    // max_repetitions above 0, get_table asks every column at once with
    // GetBulkRequests (non-repeaters 0) of up to that many rows (fewer for
    // many columns: set_bulk_bindings bindings at most, 64 unless set), as
    // many as the agent fits after
    // an answer it cut short, half as many after tooBig; with 0, it reads
    // with GetNextRequests. The rows handed over are the same either way.
    // An agent that refuses GetBulk (an error-status, no answer, tooBig for
    // one row, an answer that cannot be one) is asked on with GetNext from
    // where each column got to: no row is lost or handed over twice, and
    // once GetNext has read on to the end, get_table_reading says 0 from
    // then on (an agent that refuses the table with GetNext too, or stops
    // answering, is not taken to refuse GetBulk). -2 for a negative count
    // or an SNMPv3 object, which keep reading with GetNext.
    virtual std::int32_t set_table_reading(std::int32_t max_repetitions) = 0;
    // Added after the fixed slots: -1 before set_table_reading (SNMPv1 or
    // SNMPv3, GetNext), else the max-repetitions get_table asks for next,
    // 0 for GetNext (also after a walk in which the agent refused GetBulk).
    virtual std::int32_t get_table_reading() const = 0;
    // Added after the fixed slots: reads the subtree of every OID added,
    // all at once: one GetBulkRequest (non-repeaters 0) carries the
    // subtrees of whole tables (OIDs alike but for their last arc) not yet
    // read to their end, as many rows of each as fit (set_bulk_bindings
    // bindings at most; fewer rows after tooBig, fewer tables after an
    // error-status, tooBig for one row, or a request that does not fit),
    // each asked on from its own last answer until the agent answers past
    // it (or endOfMibView for an empty one), so that one answer gives a
    // table's columns at the same rows. A new record (released by the
    // caller) holds what was read; the subtrees the walk could not finish
    // are kept as unread: a table wider than the bindings allow, or that
    // the agent failed, answered against the protocol (OIDs backwards or
    // repeated, an exception after the first row), and a subtree of more
    // than set_subtree_rows bindings. Needs
    // set_table_reading above 0 (SNMPv2c with GetBulk): -2 otherwise, and
    // -2 without OIDs. On a failure of the agent (no answer, error-statuses
    // it keeps giving) the record is still returned, with the subtrees read
    // so far, and *result is the failure's code. The object's OIDs are
    // then the last answer's, as after get_table.
    static constexpr std::int32_t kMaxBulkBindings = 256;
    virtual IPmcSubtreeRecord* record_subtrees(std::int32_t* result) = 0;
    // Added after the fixed slots: later Get, GetNext and GetBulk requests
    // of this object to the agent `record` read (the same address, port,
    // and sent alike: the same version and community) whose every OID lies
    // in a subtree it read to its end (below its root, for a Get), and
    // that ask no more OIDs than a request the agent answered while it was
    // read, are answered from it, as the agent answered, without an
    // exchange: the value of an object the walk saw for a Get (any other
    // Get goes to the agent, which may have it); the successor, the agent's answer past the subtree, or
    // endOfMibView at the end of its view for a GetNext; a GetBulk's rows
    // up to the first binding the record does not know (an answer cut
    // short). Any other request goes to the agent. The record must outlive
    // the object's requests; null stops.
    virtual std::int32_t answer_from(const IPmcSubtreeRecord* record) = 0;
    // Added after the fixed slots: the most bindings a GetBulkRequest of
    // get_table or record_subtrees asks the agent to answer with (its
    // columns times max-repetitions; at least one row of each column).
    // Embedded agents often take no more than kDefaultBulkBindings, the
    // default, in one answer, and some stop answering when they have to
    // cut one; a printer known to take more may be given up to
    // kMaxBulkBindings. -2 outside 1 to kMaxBulkBindings.
    static constexpr std::int32_t kDefaultBulkBindings = 64;
    virtual std::int32_t set_bulk_bindings(std::int32_t most) = 0;
    // Added after the fixed slots: the most bindings record_subtrees reads
    // of one subtree (kMaxWalkRows until set): a subtree that goes on
    // further is kept as unread. -2 outside 1 to kMaxWalkRows.
    virtual std::int32_t set_subtree_rows(std::uint32_t most) = 0;
};

// What IPmcGetData::record_subtrees read of an agent at one moment.
class IPmcSubtreeRecord {
public:
    virtual void release() = 0;
    // The subtrees asked, and of them those read to their end.
    virtual std::uint32_t get_subtree_count() const = 0;
    virtual std::uint32_t get_complete_count() const = 0;
    // The exchanges the reading took.
    virtual std::uint32_t get_exchange_count() const = 0;

protected:
    virtual ~IPmcSubtreeRecord() = default;
};

// A new GetData object (community "public"); null with -3 without memory.
TOLV_API IPmcGetData* pmc_create_get_data(std::int32_t* result);
