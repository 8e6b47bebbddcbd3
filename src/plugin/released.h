// Ends an object of the library's interfaces (its release()) when the
// scope ends; `object` is filled through out-parameters.
#pragma once

namespace tolv::plugin {

template <class T>
struct Released {
    T* object = nullptr;
    Released() = default;
    Released(const Released&) = delete;
    Released& operator=(const Released&) = delete;
    ~Released() {
        if (object != nullptr) object->release();
    }
};

}  // namespace tolv::plugin
