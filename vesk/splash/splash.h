#pragma once

// The splash component: the window shown while the program starts.
//   splash_screen         the picture, its named text items, the timed fades (a singleton of the start-up)
//   linux/splash_window   its undecorated window and GL context on X11

#include "vesk/splash/splash_screen.h"
