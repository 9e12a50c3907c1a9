#include "platform/engine/engine.h"
int main() { return 0; }
