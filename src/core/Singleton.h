#pragma once
// Self-registering, findable, persistent behaviour. The first one created (or found by a read of
// Instance) is kept across scene loads; copies placed in scenes loaded later remove themselves.
#include "platform/Engine.h"
#include "platform/Handle.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"

template <class T>
class Singleton : public engine::Behaviour {
public:
    static T& Instance()
    {
        if (!m_instance) {
            engine::Engine* engine = engine::Engine::Instance();
            if (engine && engine->HasScene()) {
                if (T* found = engine->ActiveScene().FindFirst<T>()) {
                    m_instance = found;
                    found->scene().KeepAcrossScenes(found->object());
                }
            }
        }
        if (!m_instance) {
            // The game always places one in its first scene; make one rather than fail.
            engine::Log::Error("No game-state object in the scene; creating one");
            if (engine::Engine* engine = engine::Engine::Instance(); engine && engine->HasScene()) {
                engine::SceneObject& holder = engine->ActiveScene().CreateObject("GameManager");
                holder.AddComponent<T>();
                if (!m_instance) {
                    m_instance = holder.GetComponent<T>();
                    holder.scene().KeepAcrossScenes(holder);
                }
            } else {
                static T detached;  // no engine at all (a unit test of plain values)
                return detached;
            }
        }
        return *m_instance.Get();
    }
    static bool HasInstance() { return static_cast<bool>(m_instance); }
    static void ResetForTests() { m_instance.Reset(); }

    void OnCreate() override
    {
        if (!m_instance) {
            m_instance = static_cast<T*>(this);
            scene().KeepAcrossScenes(object());
            engine::Log::Info("Singelton Created...");
        } else if (m_instance.Get() != this) {
            scene().Destroy(object());
        }
    }

protected:
    static inline engine::Handle<T> m_instance;
};
