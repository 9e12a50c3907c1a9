// Registration of the whole game with the type registry: the SDK and everything below it
// first (see sdk/register_types.h), then the customization model and the presentation
// components. This is the one registration call the host program and the game's tests make.
// Call once at start-up; safe to call again. Main thread.
#pragma once

void RegisterGameTypes();
