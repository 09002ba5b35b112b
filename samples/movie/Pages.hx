import flash.display.BitmapData;
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.SecurityErrorEvent;
import flash.net.URLRequest;

// One page of content/book.xml: where its image and thumbnail are, and
// their pixels once loaded.
class PageEntry {
    public var imageUrl:String;
    public var thumbUrl:String;
    public var image:BitmapData;
    public var thumb:BitmapData;
    public var imageWanted = false; // asked for and not let go since

    public function new(imageUrl:String, thumbUrl:String) {
        this.imageUrl = imageUrl;
        this.thumbUrl = thumbUrl;
    }
}

// The book's pages. Thumbnails are all loaded, a few at a time; page
// images only near the pages on show (a book of hundreds of scanned pages
// would not fit in memory), the ones on show first.
class Pages {
    static inline var AT_ONCE = 4;

    public var list:Array<PageEntry> = [];
    public var arrived:Void->Void = function() {};

    var queue:Array<Void->Void> = [];
    var loading = 0;

    public function new() {}

    public function add(imageUrl:String, thumbUrl:String) {
        list.push(new PageEntry(imageUrl, thumbUrl));
    }

    public function loadThumbs() {
        for (p in list)
            if (p.thumbUrl != null)
                fetch(p.thumbUrl, function(b) p.thumb = b);
    }

    // Keeps the images of the pages indices names (in the order given:
    // wanted first is loaded first) and lets the others go.
    public function keep(indices:Array<Int>) {
        var wanted = [for (i in indices) if (i >= 0 && i < list.length) list[i]];
        for (p in list)
            if (p.imageWanted && wanted.indexOf(p) < 0) {
                p.imageWanted = false;
                p.image = null;
            }
        var first = [];
        for (p in wanted)
            if (!p.imageWanted && p.imageUrl != null) {
                p.imageWanted = true;
                var page = p;
                first.push(function() if (page.imageWanted)
                    start(page.imageUrl, function(b) if (page.imageWanted) page.image = b));
            }
        // Before any thumbnail still waiting.
        queue = first.concat(queue);
        pump();
    }

    function fetch(url:String, done:BitmapData->Void) {
        queue.push(function() start(url, done));
        pump();
    }

    function pump() {
        while (loading < AT_ONCE && queue.length > 0)
            queue.shift()();
    }

    function start(url:String, done:BitmapData->Void) {
        loading++;
        var loader = new flash.display.Loader();
        var info = loader.contentLoaderInfo;
        function finish(b:BitmapData) {
            loading--;
            if (b != null) {
                done(b);
                arrived();
            }
            pump();
        }
        info.addEventListener(Event.COMPLETE, function(_) {
            var picture = Std.downcast(loader.content, flash.display.Bitmap);
            finish(picture == null ? null : picture.bitmapData);
        });
        // A missing or broken picture leaves plain paper.
        info.addEventListener(IOErrorEvent.IO_ERROR, function(_) finish(null));
        info.addEventListener(SecurityErrorEvent.SECURITY_ERROR, function(_) finish(null));
        loader.load(new URLRequest(url));
    }
}
