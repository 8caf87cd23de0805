#pragma once
// Defines the game's clips (click, engine, door, music, ...) with the engine's audio, so any backend
// can play them by name. Cheap and idempotent: the samples are made when a backend first asks.
void DefineGameSounds();

namespace engine {
class Scene;
}
// The menus' music: a looping source that starts with the scene and ends with it.
void AddMenuMusic(engine::Scene& scene);
