// The application library's own translation unit; the subsystems are linked in whole.
