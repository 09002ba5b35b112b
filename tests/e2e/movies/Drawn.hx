// A test movie whose whole picture is made by BitmapData.draw: a square that
// is on no display list is drawn into a bitmap, and only the bitmap, with a
// glow filter, is on the stage. A renderer that cannot draw into bitmaps
// shows the bare background; one without filters shows the square without
// its glow. Each click (mouse down anywhere on the stage) draws the square
// again in the next colour.
import flash.display.Bitmap;
import flash.display.BitmapData;
import flash.display.Shape;
import flash.display.Sprite;
import flash.events.MouseEvent;
import flash.filters.GlowFilter;

class Drawn extends Sprite {
    // The colours of the square, in the order clicks bring them.
    static var COLOURS = [0xD03020, 0x20A040, 0x2040D0];
    static inline var GLOW = 0xFFE000;
    static inline var SIZE = 200;  // the square's side
    static inline var MARGIN = 100; // room for the glow around it

    var square = new Shape();
    var picture:BitmapData;
    var clicks = 0;

    static function main() {
        flash.Lib.current.addChild(new Drawn());
    }

    function new() {
        super();
        picture = new BitmapData(SIZE + 2 * MARGIN, SIZE + 2 * MARGIN, true, 0);
        var bitmap = new Bitmap(picture);
        bitmap.filters = [new GlowFilter(GLOW, 1, 48, 48, 8, 2)];
        bitmap.x = 400 - SIZE / 2 - MARGIN;
        bitmap.y = 300 - SIZE / 2 - MARGIN;
        addChild(bitmap);
        redraw();
        addEventListener(flash.events.Event.ADDED_TO_STAGE, function(_) {
            stage.align = cast ""; // centred where the host scales the stage
            stage.addEventListener(MouseEvent.MOUSE_DOWN, function(_) {
                clicks++;
                redraw();
            });
        });
    }

    function redraw() {
        square.graphics.clear();
        square.graphics.beginFill(COLOURS[clicks % COLOURS.length]);
        square.graphics.drawRect(MARGIN, MARGIN, SIZE, SIZE);
        square.graphics.endFill();
        picture.fillRect(picture.rect, 0);
        picture.draw(square);
    }
}
