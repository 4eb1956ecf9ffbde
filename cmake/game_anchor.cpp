// Keeps the game library non-empty; nothing to see here.
namespace Tolvane { int gameLibraryAnchor = 0; }
