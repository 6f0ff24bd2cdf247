// A viewer control made the way a container makes it: through the library's class object.
#pragma once

#include "control/module/Exports.h"
#include "control/object/QuorvantelViewerCtrl.h"
#include "control/resources/Identifiers.h"
#include "tests/support/DispatchClient.h"

#include <gtest/gtest.h>

#include <utility>

namespace test_support {

class ViewerControl {
public:
    ViewerControl() {
        IClassFactory* factory = nullptr;
        EXPECT_EQ(DllGetClassObject(ControlResources::CLSID_QuorvantelViewerCtrl, IID_IClassFactory,
                                    reinterpret_cast<void**>(&factory)),
                  S_OK);
        if (factory == nullptr)
            return;
        EXPECT_EQ(
            factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&dispatch)),
            S_OK);
        factory->Release();
    }
    ViewerControl(const ViewerControl&) = delete;
    ViewerControl& operator=(const ViewerControl&) = delete;
    ~ViewerControl() {
        if (dispatch != nullptr)
            dispatch->Release();
    }

    IDispatch* Dispatch() const { return dispatch; }
    // Gives up this reference; the control is freed when it was the last.
    void Release() {
        if (dispatch != nullptr)
            std::exchange(dispatch, nullptr)->Release();
    }
    CQuorvantelViewerCtrl& Control() const {
        return *static_cast<CQuorvantelViewerCtrl*>(dispatch);
    }

    template <class Interface> Interface* Query(REFIID iid) const {
        void* object = nullptr;
        dispatch->QueryInterface(iid, &object);
        return static_cast<Interface*>(object);
    }

private:
    IDispatch* dispatch = nullptr;
};

} // namespace test_support
