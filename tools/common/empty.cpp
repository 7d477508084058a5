// Keeps the helper library non-empty whatever else it holds.
