// A runtime library for the Library test movie: one class whose colour the
// movie reads once the library is loaded, so the picture tells that the
// library was found and run.
class Library extends flash.display.Sprite {
    public static var COLOUR = 0x30B050;

    static function main() {}
}
