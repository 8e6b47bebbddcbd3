/*
 * Acts as a scripted SNMP agent over FakeNetwork. The constructor registers a responder that runs
 * answer on each sent datagram and passes every reply through the optional change_ hook. Objects
 * live in objects_, keyed by numeric arcs so that walks follow numeric OID order; put, load and
 * the constructor fill it. answer decodes and records each request, then applies the configured
 * behaviours: silent prefixes, OID limits, failing or hidden objects, an endless table and SNMPv1
 * errors. GetBulk goes to answer_bulk, whose rows break_answer can then corrupt.
 */
#include "table_agent.h"

#include <algorithm>
#include <fstream>

#include "tolvcomm/pdu.h"

namespace tolv::testing {

namespace {
// Splits dotted text into numbers: "1.3.6" gives {1, 3, 6}, "" gives {} and a trailing dot is
// ignored. An empty or non-numeric arc makes std::stoul throw.
std::vector<std::uint32_t> arcs(const std::string& oid) {
    std::vector<std::uint32_t> out;
    for (std::size_t start = 0; start < oid.size();) {
        std::size_t dot = oid.find('.', start);
        if (dot == std::string::npos) dot = oid.size();
        out.push_back(static_cast<std::uint32_t>(std::stoul(oid.substr(start, dot - start))));
        start = dot + 1;
    }
    return out;
}

bool under(const std::string& oid, const std::string& prefix) {
    // The dot keeps 1.3.61 from counting as under 1.3.6.
    return oid == prefix || oid.rfind(prefix + ".", 0) == 0;
}

// The next row of an endless table: row 1 of a column, row n + 1 after n.
std::string endless_next(const std::string& oid, const std::string& entry) {
    std::vector<std::uint32_t> next = arcs(oid);
    if (next.size() <= arcs(entry).size() + 1) {
        next.push_back(1);
    } else {
        ++next.back();
    }
    std::string text;
    for (const std::uint32_t arc : next) text += (text.empty() ? "" : ".") + std::to_string(arc);
    return text;
}
}  // namespace

TableAgent::TableAgent(FakeNetwork& network, const std::map<std::string, std::string>& objects, bool v1_end)
    : v1_end_(v1_end) {
    for (const auto& [oid, value] : objects) put(oid, value);
    // The responder holds this, so the agent must outlive any later send on network.
    network.answer_with([this](const Datagram& sent) {
        std::vector<Datagram> answers = answer(sent);
        // change_ may rewrite each answer; one whose bytes it clears is dropped, so no reply
        // arrives.
        if (change_) {
            for (Datagram& one : answers) change_(one);
            std::erase_if(answers, [](const Datagram& one) { return one.bytes.empty(); });
        }
        return answers;
    });
}

bool TableAgent::load(const std::string& snmprec_path) {
    // Files are read once per process (the fuzz targets load one per input).
    static std::map<std::string, decltype(objects_)> read;
    // A cached path adds its saved objects without replacing keys already present. What was saved
    // is all of objects_ after the first read, including objects put before it.
    if (const auto known = read.find(snmprec_path); known != read.end()) {
        objects_.insert(known->second.begin(), known->second.end());
        return true;
    }
    std::ifstream in(snmprec_path);
    if (!in) return false;
    // Lines are oid|tag|value. Lines with fewer than two bars are skipped, and so are tags
    // containing a colon.
    for (std::string line; std::getline(in, line);) {
        const std::size_t first = line.find('|');
        const std::size_t second = first == std::string::npos ? first : line.find('|', first + 1);
        if (second == std::string::npos) continue;
        const std::string tag = line.substr(first + 1, second - first - 1);
        std::string value = line.substr(second + 1);
        if (tag.find(':') != std::string::npos) continue;
        const bool hex = !tag.empty() && tag.back() == 'x';
        // A tag ending in x marks a hex value: "4x|0a0b" stores the bytes 0x0a 0x0b under tag 4.
        // An odd last digit is dropped.
        if (hex) {
            std::string bytes;
            for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
                bytes.push_back(static_cast<char>(std::stoi(value.substr(i, 2), nullptr, 16)));
            }
            value = bytes;
        }
        // A non-numeric tag makes std::stoi throw.
        put(line.substr(0, first), value, std::stoi(hex ? tag.substr(0, tag.size() - 1) : tag));
    }
    read[snmprec_path] = objects_;
    return true;
}

void TableAgent::put(const std::string& oid, const std::string& value, std::int32_t tag) {
    // Keying by arcs sorts 1.3.6.1.10 after 1.3.6.1.9, which text order would not do; the text is
    // kept for replies.
    objects_[arcs(oid)] = {oid, Object{value, tag}};
}

void TableAgent::remove(const std::string& oid) { objects_.erase(arcs(oid)); }

namespace {
// genErr for the request's binding `at`, the bindings as asked.
Bytes failed(const Request& request, std::size_t at) {
    // Error status 5 with a 1-based index, so binding 0 reports index 1.
    Answer reply;
    reply.error_status = 5;
    reply.error_index = static_cast<std::int32_t>(at + 1);
    reply.tag = pms_tag::kNull;
    for (const std::string& asked : request.oids) reply.bindings.emplace_back(asked, "");
    return response_to(request, reply);
}
}  // namespace

std::vector<Datagram> TableAgent::answer_bulk(const Datagram& sent, const Request& request) {
    Answer reply;
    // Once a refusal is set, bulk requests are counted, and those after the first
    // bulk_refused_after_ are refused. With 2, the first two are answered and the third refused. A
    // negative refusal sends nothing; a positive one becomes the error status at index 1.
    if (bulk_refusal_ != 0 && bulk_requests_++ >= bulk_refused_after_) {
        if (bulk_refusal_ < 0) return {};
        reply.error_status = bulk_refusal_;
        reply.error_index = 1;
        reply.tag = pms_tag::kNull;
        for (const std::string& asked : request.oids) reply.bindings.emplace_back(asked, "");
        return {{sent.host, sent.port, response_to(request, reply)}};
    }
    if (bulk_most_oids_ != 0 && request.oids.size() > bulk_most_oids_) return {{sent.host, sent.port, failed(request, 0)}};
    const std::size_t columns = request.oids.size();
    // Negative max-repetitions gives no rows. Every asked OID is walked as a repeating column.
    const auto rows = static_cast<std::size_t>(std::max(request.max_repetitions, 0));
    // For example, 3 columns at 10 repetitions make 30, which is over a limit of 25, so the reply
    // is tooBig.
    if (bulk_too_big_ != 0 && columns * rows > bulk_too_big_) {
        reply.error_status = 1;  // tooBig, without bindings
        return {{sent.host, sent.port, response_to(request, reply)}};
    }
    // at tracks each column's position. Bindings go row by row, so column i of row r is binding r
    // * columns + i.
    std::vector<std::string> at = request.oids;
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t i = 0; i < columns; ++i) {
            // Once bulk_cut_ bindings exist, each later row breaks at once, which cuts the reply
            // short.
            if (bulk_cut_ != 0 && reply.bindings.size() == bulk_cut_) break;
            if (!endless_.empty() && under(at[i], endless_)) {
                at[i] = endless_next(at[i], endless_);
                reply.bindings.emplace_back(at[i], "1");
                reply.tags.push_back(2);
                continue;
            }
            const auto found = walk_next(at[i]);
            if (found == objects_.end()) {
                // The position stays put, so every later row of this column repeats endOfMibView.
                reply.bindings.emplace_back(at[i], "");
                reply.tags.push_back(pms_tag::kEndOfMibView);
                continue;
            }
            // A failing object turns the whole reply into genErr naming that column.
            if (failing_.count(found->second.first) != 0) return {{sent.host, sent.port, failed(request, i)}};
            at[i] = found->second.first;
            reply.bindings.emplace_back(at[i], found->second.second.value);
            reply.tags.push_back(found->second.second.tag);
        }
    }
    break_answer(request, reply);
    return {{sent.host, sent.port, response_to(request, reply)}};
}

std::map<std::vector<std::uint32_t>, std::pair<std::string, TableAgent::Object>>::const_iterator
TableAgent::walk_next(const std::string& oid) const {
    // Takes the first object strictly after oid. Hidden objects are skipped here, but an exact Get
    // in answer still finds them.
    auto found = objects_.upper_bound(arcs(oid));
    while (found != objects_.end() && hidden_.count(found->second.first) != 0) ++found;
    return found;
}

void TableAgent::break_answer(const Request& request, Answer& reply) const {
    if (bulk_fault_ == BulkFault::kNone) return;
    const std::size_t columns = request.oids.size();
    for (std::size_t i = 0; i < columns; ++i) {
        if (!under(request.oids[i], broken_column_)) continue;
        // Only row two of a broken column changes, except under kEndOfView. kRepeat copies row
        // one, kBackwards puts back the asked OID, kEndOfView ends this row and every later one,
        // and kNoSuchInstance empties the value. Replies with fewer than two rows are left alone.
        const std::size_t first = i, second = columns + i;
        if (second >= reply.bindings.size()) continue;
        switch (bulk_fault_) {
            case BulkFault::kRepeat:
                reply.bindings[second] = reply.bindings[first];
                reply.tags[second] = reply.tags[first];
                break;
            case BulkFault::kBackwards:
                reply.bindings[second].first = request.oids[i];
                break;
            case BulkFault::kEndOfView:
                for (std::size_t k = second; k < reply.bindings.size(); k += columns) {
                    reply.bindings[k] = {request.oids[i], ""};
                    reply.tags[k] = pms_tag::kEndOfMibView;
                }
                break;
            case BulkFault::kNoSuchInstance:
                reply.bindings[second].second = "";
                reply.tags[second] = pms_tag::kNoSuchInstance;
                break;
            case BulkFault::kNone:
                break;
        }
    }
}

std::vector<Datagram> TableAgent::answer(const Datagram& sent) {
    const Request request = read_request(sent.bytes);
    // Every request is recorded, including one then left unanswered.
    requests.push_back(request);
    for (const std::string& prefix : silent_) {
        // Only the first OID decides whether a request is silenced.
        if (!request.oids.empty() && under(request.oids.front(), prefix)) return {};
    }
    if (most_oids_ != 0 && request.oids.size() > most_oids_) return {{sent.host, sent.port, failed(request, 0)}};
    if (request.type == pms_pdu_type::kGetBulkRequest) return answer_bulk(sent, request);
    Answer reply;
    for (std::size_t i = 0; i < request.oids.size(); ++i) {
        const std::string& oid = request.oids[i];
        // Only GetNext is advanced through the endless table; a Get there is looked up normally.
        if (request.type == pms_pdu_type::kGetNextRequest && !endless_.empty() && under(oid, endless_)) {
            reply.bindings.emplace_back(endless_next(oid, endless_), "1");
            reply.tags.push_back(2);
            continue;
        }
        auto found = objects_.cend();
        if (request.type == pms_pdu_type::kGetNextRequest) {
            found = walk_next(oid);
        } else {
            // Any type other than GetNext is looked up by exact match.
            found = objects_.find(arcs(oid));
        }
        if (found != objects_.end() && failing_.count(found->second.first) != 0) {
            return {{sent.host, sent.port, failed(request, i)}};
        }
        if (found == objects_.end() && v1_end_) {  // SNMPv1: noSuchName with the request's bindings
            // The reply is rebuilt, so bindings made for earlier OIDs are dropped and the loop
            // stops.
            reply = Answer{};
            reply.error_status = 2;
            reply.error_index = static_cast<std::int32_t>(i + 1);
            reply.tag = pms_tag::kNull;
            for (const std::string& asked : request.oids) reply.bindings.emplace_back(asked, "");
            break;
        }
        if (found == objects_.end()) {
            // Without v1_end_, a missing object answers with the asked OID, an empty value and tag
            // 4.
            reply.bindings.emplace_back(oid, "");
            reply.tags.push_back(4);
        } else {
            reply.bindings.emplace_back(found->second.first, found->second.second.value);
            reply.tags.push_back(found->second.second.tag);
        }
    }
    return {{sent.host, sent.port, response_to(request, reply)}};
}

}  // namespace tolv::testing
