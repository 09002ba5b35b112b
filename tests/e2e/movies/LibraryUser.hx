// A test movie that loads a runtime library the way an authoring tool's
// text-layout preloader does: first from the library's address on the
// runtime-library server, then, when that fails, from the file of the same
// name beside the movie. The library's bytes are loaded and run in a domain
// of their own; the panel then takes the colour the library's class holds.
// Grey: still loading; dark red: neither address gave the library.
import flash.display.Loader;
import flash.display.Shape;
import flash.display.Sprite;
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.SecurityErrorEvent;
import flash.net.URLLoader;
import flash.net.URLLoaderDataFormat;
import flash.net.URLRequest;
import flash.system.ApplicationDomain;
import flash.system.LoaderContext;

class LibraryUser extends Sprite {
    static inline var NAME = "textLayout_2.0.0.232.swz";
    static var ADDRESSES = ["http://fpdownload.adobe.com/pub/swz/tlf/2.0.0.232/" + NAME, NAME];

    var panel = new Shape();

    static function main() {
        flash.Lib.current.addChild(new LibraryUser());
    }

    function new() {
        super();
        addChild(panel);
        paint(0x808080);
        fetch(0);
    }

    function paint(colour:Int) {
        panel.graphics.clear();
        panel.graphics.beginFill(colour);
        panel.graphics.drawRect(200, 150, 400, 300);
        panel.graphics.endFill();
    }

    function fetch(index:Int) {
        if (index >= ADDRESSES.length) {
            paint(0x801010);
            return;
        }
        var request = new URLLoader();
        request.dataFormat = URLLoaderDataFormat.BINARY;
        request.addEventListener(Event.COMPLETE, function(_) run(request.data));
        var next = function(_) fetch(index + 1);
        request.addEventListener(IOErrorEvent.IO_ERROR, next);
        request.addEventListener(SecurityErrorEvent.SECURITY_ERROR, next);
        request.load(new URLRequest(ADDRESSES[index]));
    }

    function run(bytes:flash.utils.ByteArray) {
        var loader = new Loader();
        loader.contentLoaderInfo.addEventListener(Event.COMPLETE, function(_) {
            var library:Dynamic = loader.contentLoaderInfo.applicationDomain.getDefinition("Library");
            paint(library.COLOUR);
        });
        loader.loadBytes(bytes, new LoaderContext(false, new ApplicationDomain(ApplicationDomain.currentDomain)));
    }
}
