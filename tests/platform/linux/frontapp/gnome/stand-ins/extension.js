// Stands in for resource:///org/gnome/shell/extensions/extension.js: the base class, which keeps the
// metadata as GNOME Shell 45's does.
export class Extension {
    constructor(metadata) {
        this.metadata = metadata;
    }
}
