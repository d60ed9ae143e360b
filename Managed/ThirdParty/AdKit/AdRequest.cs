namespace AdKit
{
    // What an ad is loaded with. This kit targets nothing, so a request carries no settings.
    public class AdRequest
    {
        AdRequest()
        {
        }

        public class Builder
        {
            public AdRequest Build()
            {
                return new AdRequest();
            }
        }
    }
}
