#pragma once
// How the controller gets its sound and speech thread: through one
// replaceable factory.  main installs the one that builds pk_sound;
// without a factory the controller runs without sound; tests install one
// that builds a recording double.
#include <functional>
#include <memory>

#include "core/sound_jobs.h"
#include "kt/tString.h"

struct tstPkGeneralMethods;

namespace ovra {

// The sound thread's question for its speech settings: pitch, speed,
// volume and output device, each filled when not null.
using tTtsParameterCallback = void (*)(uint16_t* pitch, uint16_t* speed, uint8_t* volume, tString* device);

using tSoundFactory = std::function<std::unique_ptr<tSoundJobs>(
    tstPkGeneralMethods* methods, const tString& workDirectory, tTtsParameterCallback parameters)>;

// Installs a factory (an empty one: no sound); the controller asks it once
// at start when sound is enabled.
void setSoundFactory(tSoundFactory factory);
tSoundFactory soundFactory();

} // namespace ovra
