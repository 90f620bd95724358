#pragma once

struct TrendOptions;

// taven9-trend LOG... --output FILE: the logs drawn into a picture without a window. Returns the
// exit status: 0 written; 2 a log that cannot be read or is not a log, or a range or station
// that the logs do not have (nothing written); 6 the picture could not be written.
int drawLogsToPicture(const TrendOptions &options);
