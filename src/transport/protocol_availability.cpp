/*
 * Answers whether a protocol can be used on this host. NPmcIpHelpAPI::load binds the IP Helper
 * functions lazily into atomic slots under loader_lock, using double-checked locking so that later
 * calls skip the mutex; unload clears the module and the slots together. is_protocol_available
 * sends non-IP protocols to a socket-creation test. It sends IPv4 and IPv6 to adapter-table scans,
 * which ask for the needed size, allocate a buffer and then walk the linked list of adapters.
 */
#include "transport/protocol_availability.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "log/module_logger.h"
#include "platform/ip_helper.h"
#include "tolvcomm/result_codes.h"
#include "transport/address_resolver.h"
#include "transport/datagram_socket.h"

using tolv::log::socket_logger;
using P = IPmcNetworkAddress;
namespace iphlp = tolv::iphlp;

namespace {
// Non-null only after a successful load; the unlocked fast path in load reads it as the loaded
// flag.
std::atomic<tolv::platform::ModuleHandle> module{nullptr};
std::atomic<iphlp::GetBestInterfaceExFn> get_best_interface_ex{nullptr};
std::atomic<iphlp::GetAdaptersInfoFn> get_adapters_info{nullptr};
std::atomic<iphlp::GetAdaptersAddressesFn> get_adapters_addresses{nullptr};
// Serialises load and unload, so the module handle and the three function slots change together.
std::mutex loader_lock;

// Stores whatever the lookup returned, null included, so a missing export leaves its slot empty
// and the availability checks take their fallback path.
template <class Fn>
void bind(tolv::platform::ModuleHandle handle, const char* name, std::atomic<Fn>* slot) {
    const tolv::platform::Function function = tolv::platform::get_proc_address(handle, name);
    if (function == nullptr) {
        socket_logger().log(log_level::kError, "[NPmcIpHelpAPI::set_api] fail GetProcAddress \"%s\": GetLastError()=%d",
                            name, static_cast<int>(tolv::platform::get_last_error()));
    }
    slot->store(reinterpret_cast<Fn>(function));
}

// A buffer freed on every path.
struct Buffer {
    // calloc zeroes the buffer. A size of zero yields null, which callers treat as a failed
    // allocation.
    explicit Buffer(std::uint32_t size) : bytes(size != 0 ? std::calloc(1, size) : nullptr) {}
    ~Buffer() { std::free(bytes); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    void* bytes;
};

// The factory creates the socket and it is released at once; only the success of the creation
// matters.
bool socket_can_be_created(P::EProtocol protocol) {
    DataGramSocket* socket = nullptr;
    if (pmc_create_datagram_socket(protocol, &socket) != tolv::kOk) return false;
    socket->release();
    return true;
}

std::int32_t ipv4_available(bool* available) {
    // Calls GetAdaptersInfo twice, first without a buffer to learn the size and then to fill the
    // buffer. "No data" means no adapters and so no IPv4; any other unexpected status falls back
    // to the socket test.
    const iphlp::GetAdaptersInfoFn adapters_info = get_adapters_info.load();
    if (adapters_info == nullptr) {
        *available = socket_can_be_created(P::IPv4);
        return tolv::kOk;
    }
    std::uint32_t size = 0;
    std::uint32_t status = adapters_info(nullptr, &size);
    if (status == iphlp::kErrorNoData) {
        *available = false;
        return tolv::kOk;
    }
    if (status != iphlp::kErrorBufferOverflow) {
        *available = socket_can_be_created(P::IPv4);
        return tolv::kOk;
    }
    // An overflow status with a size of 0 cannot be met, so it is reported as -3, like a failed
    // allocation.
    if (size == 0) return tolv::kErrNoMemory;
    Buffer buffer(size);
    if (buffer.bytes == nullptr) return tolv::kErrNoMemory;
    auto* first = static_cast<iphlp::AdapterInfo*>(buffer.bytes);
    if (status = adapters_info(first, &size); status != 0) {
        *available = socket_can_be_created(P::IPv4);
        return tolv::kOk;
    }
    *available = false;
    // One adapter is enough. The flag is set to true for any adapter that is not loopback and
    // whose IP text differs from the unset value, and it is never reset.
    for (const iphlp::AdapterInfo* adapter = first; adapter != nullptr; adapter = adapter->next) {
        if (adapter->type != iphlp::kTypeSoftwareLoopback && std::strcmp(adapter->ip_address, "0.0.0.0") != 0) {
            *available = true;
        }
    }
    return tolv::kOk;
}

// Unlike IPv4, a missing function or a failing call answers no instead of trying a socket; only a
// failed allocation is an error.
std::int32_t ipv6_available(bool* available) {
    *available = false;
    const iphlp::GetAdaptersAddressesFn adapters_addresses = get_adapters_addresses.load();
    if (adapters_addresses == nullptr) return tolv::kOk;
    std::uint32_t size = 0;
    if (adapters_addresses(iphlp::kFamilyInet6, iphlp::kAddressesFlags, nullptr, nullptr, &size) !=
        iphlp::kErrorBufferOverflow) {
        return tolv::kOk;
    }
    Buffer buffer(size);
    if (buffer.bytes == nullptr) return tolv::kErrNoMemory;
    auto* first = static_cast<iphlp::AdapterAddresses*>(buffer.bytes);
    if (adapters_addresses(iphlp::kFamilyInet6, iphlp::kAddressesFlags, nullptr, first, &size) != 0) {
        return tolv::kOk;
    }
    static constexpr std::uint8_t kZero[16] = {};
    // Loopback and tunnel adapters are skipped, and an adapter counts only when the 16 bytes at
    // first_unicast are not all zero.
    for (const iphlp::AdapterAddresses* adapter = first; adapter != nullptr; adapter = adapter->next) {
        if (adapter->type != iphlp::kTypeSoftwareLoopback && adapter->type != iphlp::kTypeTunnel &&
            std::memcmp(adapter->first_unicast, kZero, sizeof kZero) != 0) {
            *available = true;
        }
    }
    return tolv::kOk;
}
}  // namespace

namespace NPmcIpHelpAPI {

std::int32_t set_api(tolv::platform::ModuleHandle handle) {
    tolv::log::TraceScope trace(socket_logger(), "NPmcIpHelpAPI::set_api");
    bind(handle, "GetBestInterfaceEx", &get_best_interface_ex);
    bind(handle, "GetAdaptersInfo", &get_adapters_info);
    bind(handle, "GetAdaptersAddresses", &get_adapters_addresses);
    return tolv::kOk;
}

std::int32_t load() {
    // The acquire load pairs with the release store below, so a thread that sees the handle also
    // sees the slots set_api filled. The second check under the lock keeps two threads from both
    // loading the library.
    if (module.load(std::memory_order_acquire) != nullptr) return tolv::kOk;
    std::lock_guard guard(loader_lock);
    if (module.load() != nullptr) return tolv::kOk;
    tolv::platform::ModuleHandle handle = tolv::platform::load_library("iphlpapi.dll");
    if (handle == nullptr) {
        handle = tolv::platform::load_library_ex("iphlpapi.dll", tolv::platform::kLoadWithAlteredSearchPath);
    }
    if (handle == nullptr) return tolv::kErrUnavailable;
    set_api(handle);
    // The handle is published last, after every slot is bound.
    module.store(handle, std::memory_order_release);
    return tolv::kOk;
}

// The slots are cleared even when no module was loaded, so a failed load leaves no stale pointers.
void unload() {
    std::lock_guard guard(loader_lock);
    if (tolv::platform::ModuleHandle handle = module.exchange(nullptr); handle != nullptr) {
        tolv::platform::free_library(handle);
    }
    get_best_interface_ex = nullptr;
    get_adapters_info = nullptr;
    get_adapters_addresses = nullptr;
}

}  // namespace NPmcIpHelpAPI

std::int32_t is_protocol_available(P::EProtocol protocol, bool* available) {
    if (available == nullptr) return tolv::kErrBadArgument;
    *available = false;
    if (protocol != P::IPv4 && protocol != P::IPv6) {
        *available = socket_can_be_created(protocol);
        return tolv::kOk;
    }
    // A missing library leaves every function unbound: IPv4 falls back to
    // the socket test, IPv6 answers no.
    if (NPmcIpHelpAPI::load() != tolv::kOk) NPmcIpHelpAPI::unload();
    return protocol == P::IPv4 ? ipv4_available(available) : ipv6_available(available);
}

// The resolver is only checked for existence here. If creating it fails without a code, -3 is
// reported.
std::int32_t pmc_protocol_available(P::EProtocol protocol, bool* available) {
    std::int32_t code = tolv::kOk;
    if (pmc_address_resolver(&code) == nullptr) return code != tolv::kOk ? code : tolv::kErrNoMemory;
    return is_protocol_available(protocol, available);
}
