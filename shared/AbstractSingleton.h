#pragma once
// The base of a scene script that is the only one of its kind: when its object is
// created it stores itself in _instance, which Instance() returns (empty once the
// script is destroyed). onCreate is the step a derived script may add.

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

template <class T>
class AbstractSingleton : public Tolvane::Platform::Component {
public:
    static inline Tolvane::Platform::Ref<T> _instance;

    static T* Instance() { return _instance.get(); }

    void awake() override {
        _instance = static_cast<T*>(this);
        onCreate();
    }

protected:
    virtual void onCreate() {}
};
