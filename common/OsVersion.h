#pragma once

// True on the Windows NT platform with a major version of 6 or higher (Vista and later).
int IsVistaOrLater();
