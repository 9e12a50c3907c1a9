// Registration of the SDK with the type registry: the framework and everything below it
// first (see framework/register_types.h), then the SDK's own classes (the facade's and the
// mediation layer's, as they are added). Call once at start-up; safe to call again. Main
// thread.
#pragma once

void RegisterSdkTypes();
