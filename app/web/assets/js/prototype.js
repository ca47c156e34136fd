// Loaded by the configuration page; nothing of it is called on this device.
